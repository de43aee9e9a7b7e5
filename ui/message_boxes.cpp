/*
 * Composes the text of the info and error boxes and hands it to the backend; for a core::UserError
 * the pattern and the path are decoded apart, so odd bytes in a file name cannot change how the
 * message is read.
 */
#include "ui/message_boxes.h"

#include "core/user_error.h"
#include "ui/application_title.h"
#include "ui/display_text.h"

namespace ui {

void ShowInfoBox(DialogBackend& dialogs, QWidget* owner, const QString& text) {
    dialogs.showMessage(owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::None});
}

void ShowErrorBox(DialogBackend& dialogs, QWidget* owner, const std::exception& error) {
    const std::string message = core::MessageOf(error);
    const auto* withPath = dynamic_cast<const core::UserError*>(&error);
    QString text = ToDisplay(message);
    if (withPath != nullptr && !withPath->pattern().empty()) {
        text = ToDisplay(withPath->pattern(), withPath->path());
        // A fixed text about a file ("Datei nicht gefunden") names it in front, as the CLI does.
        if (withPath->pattern().find("%s") == std::string::npos && !withPath->path().empty()) {
            text = ToDisplay(withPath->path()) + QStringLiteral(": ") + text;
        }
    }
    // The rule is tested on the plain message, not on the composed text: the stop is added only
    // where WithFullStop would change the message.
    if (core::WithFullStop(message) != message) {
        text += u'.';
    }
    dialogs.showMessage(owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::Stop});
}

}  // namespace ui
