#pragma once

#include <QString>
#include <optional>

#include "ui/dialog_backend.h"

namespace ui {

/// A save or open dialog that remembers, while the program runs, the full path last chosen (the
/// pre-filled name of its next opening) and the filter last confirmed.
class RememberingFileDialog {
public:
    enum class Kind { Save, Open };

    RememberingFileDialog(Kind kind, QString title, QStringList nameFilters, QString firstFileName);

    /// Opens the dialog; the chosen full path, or nothing when cancelled.
    std::optional<QString> execute(DialogBackend& dialogs, QWidget* owner,
                                   const QString& initialFolder);

private:
    Kind kind_;
    FileDialogRequest request_;
};

/// The folder choice: a contact folder that no longer exists is emptied before the dialog opens;
/// a confirmed folder replaces it (no trailing "/" except the root); cancel keeps it.
void ChooseFolder(DialogBackend& dialogs, QWidget* owner, const QString& label,
                  std::string& folder);

}  // namespace ui
