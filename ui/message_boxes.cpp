#include "ui/message_boxes.h"

#include "contacts/user_error.h"
#include "ui/application_title.h"
#include "ui/display_text.h"

namespace ui {

void ShowInfoBox(DialogBackend& dialogs, QWidget* owner, const QString& text) {
    dialogs.showMessage(owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::None});
}

void ShowErrorBox(DialogBackend& dialogs, QWidget* owner, std::string_view message) {
    dialogs.showMessage(
        owner, {QString::fromUtf8(kApplicationTitle),
                ToDisplay(contacts::WithFullStop(std::string(message))), MessageIcon::Stop});
}

}  // namespace ui
