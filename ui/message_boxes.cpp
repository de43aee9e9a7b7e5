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
    QString text = withPath != nullptr && !withPath->pattern().empty()
                       ? ToDisplay(withPath->pattern(), withPath->path())
                       : ToDisplay(message);
    if (core::WithFullStop(message) != message) {
        text += u'.';
    }
    dialogs.showMessage(owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::Stop});
}

}  // namespace ui
