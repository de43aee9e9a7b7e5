/*
 * Stands in for real dialogs: each method records its request, and those that need an answer take
 * the next one from their own queue through Next. Tests fill the queues beforehand and inspect the
 * recorded lists afterwards. Answers are used in the order queued, separately for each kind of
 * dialog.
 */
#include "support/scripted_dialogs.h"

#include <utility>

namespace testing_support {
namespace {

template <typename Answer>
Answer Next(std::deque<Answer>& answers, Answer cancel, std::vector<QString>& unexpected,
            const QString& what) {
    // The cancel answer goes through the queue too: one way out, which also keeps GCC's
    // optimiser from a false "may be used uninitialized" on the optional QString.
    if (answers.empty()) {
        unexpected.push_back(what);
        // The pushed cancel answer is popped again below, so the queue ends empty and a later
        // unscripted dialog is noted in unexpected as well.
        answers.push_back(std::move(cancel));
    }
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

std::optional<QString> ScriptedDialogs::chooseFolder(QWidget*, const QString&,
                                                     const QString& preselected) {
    folderPreselections.push_back(preselected);
    return Next(folderAnswers, std::optional<QString>(), unexpected, QStringLiteral("folder"));
}

std::optional<ui::FileChoice> ScriptedDialogs::chooseSaveFile(
    QWidget*, const ui::FileDialogRequest& request) {
    saveRequests.push_back(request);
    return Next(saveAnswers, std::optional<ui::FileChoice>(), unexpected, QStringLiteral("save"));
}

std::optional<ui::FileChoice> ScriptedDialogs::chooseOpenFile(
    QWidget*, const ui::FileDialogRequest& request) {
    openRequests.push_back(request);
    return Next(openAnswers, std::optional<ui::FileChoice>(), unexpected, QStringLiteral("open"));
}

void ScriptedDialogs::showMessage(QWidget*, const ui::MessageRequest& message) {
    messages.push_back(message);
}

bool ScriptedDialogs::askYesNo(QWidget*, const ui::MessageRequest& question) {
    questions.push_back(question);
    // Runs after the question is recorded but before an answer is taken, so the callback can
    // inspect questions and even queue the reply in yesNoAnswers.
    if (whileAsking) {
        whileAsking();
    }
    // An unscripted question counts as no.
    return Next(yesNoAnswers, false, unexpected, QStringLiteral("question: ") + question.text);
}

std::optional<ui::LoginAnswer> ScriptedDialogs::askLogin(QWidget*,
                                                         const ui::LoginRequest& request) {
    loginRequests.push_back(request);
    return Next(loginAnswers, std::optional<ui::LoginAnswer>(), unexpected,
                QStringLiteral("login: ") + request.text);
}

}  // namespace testing_support
