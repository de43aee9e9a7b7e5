/*
 * Shows a message given as bytes in an error box, after WithFullStop has run on it and ToDisplay
 * has decoded it in one piece.
 */
#include "ui/error_box.h"

#include "contacts/user_error.h"
#include "ui/application_title.h"
#include "ui/display_text.h"

namespace ui {

void ShowErrorBox(DialogBackend& dialogs, QWidget* owner, std::string_view message) {
    dialogs.showMessage(
        owner, {QString::fromUtf8(kApplicationTitle),
                ToDisplay(contacts::WithFullStop(std::string(message))), MessageIcon::Stop});
}

}  // namespace ui
