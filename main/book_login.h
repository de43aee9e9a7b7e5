#pragma once

#include <optional>

#include "carddav/book_import.h"

class QWidget;

namespace ui {
class DialogBackend;
}

/// Fetches and reads the book of request on a thread of its own (PrepareBookImport) while the
/// window keeps answering; when the server refuses the login, asks the user for one in a
/// dialog and tries again with it, for this fetch only: the login is kept nowhere else, never
/// logged and never put into an address. None when the user cancels the login.
std::optional<carddav::PreparedBook> PrepareBookWithLogin(QWidget* owner,
                                                          ui::DialogBackend& dialogs,
                                                          carddav::BookImportRequest request);
