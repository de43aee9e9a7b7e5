/*
 * Retries the book import in a loop driven by carddav::LoginRefused: each refusal opens the login
 * dialog, whose answer goes into the request for the next attempt, while other exceptions pass to
 * the caller.
 */
#include "main/book_login.h"

#include <QWidget>

#include "carddav/address_book_fetch.h"
#include "carddav/messages.h"
#include "main/off_gui_thread.h"
#include "ui/dialog_backend.h"
#include "ui/display_text.h"

namespace {

std::optional<carddav::Credentials> AskLogin(QWidget* owner, ui::DialogBackend& dialogs,
                                             const carddav::LoginRefused& refusal) {
    // Comes before the dialog, so it is already in effect when a password is typed.
    carddav::KeepSecretsOutOfDumps();
    const std::optional<ui::LoginAnswer> answer = dialogs.askLogin(
        owner, {QString::fromUtf8(carddav::messages::kLoginTitle),
                ui::ToDisplay(core::WithFullStop(refusal.what())) + QStringLiteral("\n\n") +
                    QString::fromUtf8(carddav::messages::kLoginPrompt)});
    if (!answer) {
        return std::nullopt;
    }
    return carddav::Credentials{answer->user.toStdString(), answer->password.toStdString(),
                                carddav::messages::kFromDialog};
}

}  // namespace

std::optional<carddav::PreparedBook> PrepareBookWithLogin(QWidget* owner,
                                                          ui::DialogBackend& dialogs,
                                                          carddav::BookImportRequest request) {
    for (;;) {
        try {
            // The lambda refers to request itself, so a retry sees the login set below.
            return OffGuiThread(owner, [&request] { return carddav::PrepareBookImport(request); });
        } catch (const carddav::LoginRefused& refusal) {
            // Replaces whatever login was just refused; attempts are not counted, so only
            // cancelling stops repeated refusals.
            request.login = AskLogin(owner, dialogs, refusal);
            if (!request.login) {
                return std::nullopt;
            }
        }
    }
}
