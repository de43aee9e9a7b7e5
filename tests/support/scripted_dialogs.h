#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dialog_backend.h"

namespace testing_support {

/// A dialog backend that answers from queues and records every request and message. A dialog
/// asked for with an empty queue is cancelled and recorded in `unexpected`.
class ScriptedDialogs : public ui::DialogBackend {
public:
    std::optional<QString> chooseFolder(QWidget* owner, const QString& label,
                                        const QString& preselected) override;
    std::optional<ui::FileChoice> chooseSaveFile(QWidget* owner,
                                                 const ui::FileDialogRequest& request) override;
    std::optional<ui::FileChoice> chooseOpenFile(QWidget* owner,
                                                 const ui::FileDialogRequest& request) override;
    void showMessage(QWidget* owner, const ui::MessageRequest& message) override;
    bool askYesNo(QWidget* owner, const ui::MessageRequest& question) override;
    std::optional<ui::LoginAnswer> askLogin(QWidget* owner,
                                            const ui::LoginRequest& request) override;

    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<ui::FileChoice>> saveAnswers;
    std::deque<std::optional<ui::FileChoice>> openAnswers;
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<ui::LoginAnswer>> loginAnswers;
    /// Called while a question is open, before it is answered: what the window shows then.
    std::function<void()> whileAsking;

    std::vector<QString> folderPreselections;
    std::vector<ui::FileDialogRequest> saveRequests;
    std::vector<ui::FileDialogRequest> openRequests;
    std::vector<ui::MessageRequest> messages;
    std::vector<ui::MessageRequest> questions;
    std::vector<ui::LoginRequest> loginRequests;
    std::vector<QString> unexpected;
};

}  // namespace testing_support
