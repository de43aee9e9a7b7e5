#pragma once

#include <exception>
#include <string_view>

#include "ui/dialog_backend.h"

namespace ui {

/// A message box with the application title as caption, no icon and one OK button.
void ShowInfoBox(DialogBackend& dialogs, QWidget* owner, const QString& text);

/// The standard error box: application title as caption, stop icon, one OK button, the message
/// of the error that ended a handler with the full-stop rule applied. A path in it is decoded
/// apart from the message text; a fixed text about a file gets the file's path in front.
void ShowErrorBox(DialogBackend& dialogs, QWidget* owner, const std::exception& error);

/// Wraps an event handler so that no exception reaches Qt: an error ends the handler and is
/// shown in the standard error box; what the handler changed before stays.
template <typename Handler>
auto Guarded(DialogBackend& dialogs, QWidget* owner, Handler handler) {
    return [&dialogs, owner, handler]() {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowErrorBox(dialogs, owner, error);
        }
    };
}

}  // namespace ui
