/*
 * Puts memory around the dialogs of a DialogBackend: a RememberingFileDialog carries its last
 * choice in the request for the next opening, and ChooseFolder keeps it in the caller's string.
 */
#include "ui/file_dialogs.h"

#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "ui/display_text.h"

namespace ui {

RememberingFileDialog::RememberingFileDialog(Kind kind, QString title, QStringList nameFilters,
                                             QString firstFileName)
    : kind_(kind) {
    request_.title = std::move(title);
    request_.nameFilters = std::move(nameFilters);
    request_.fileName = std::move(firstFileName);
}

std::optional<QString> RememberingFileDialog::execute(DialogBackend& dialogs, QWidget* owner,
                                                      const QString& initialFolder) {
    // The folder is set anew on each call; only the file name and the filter carry over from the
    // last choice.
    request_.initialFolder = initialFolder;
    const std::optional<FileChoice> choice = kind_ == Kind::Save
                                                 ? dialogs.chooseSaveFile(owner, request_)
                                                 : dialogs.chooseOpenFile(owner, request_);
    if (!choice) {
        return std::nullopt;
    }
    request_.fileName = choice->path;
    // A backend reports -1 when the confirmed filter is not in the list; the earlier filter is
    // then kept.
    if (choice->filterIndex >= 0) {
        request_.filterIndex = choice->filterIndex;
    }
    return choice->path;
}

void ChooseFolder(DialogBackend& dialogs, QWidget* owner, const QString& label,
                  std::string& folder) {
    // This changes the caller's string before the dialog opens, so a vanished folder stays emptied
    // even when the user cancels.
    if (!core::IsDirectory(folder)) {
        folder.clear();
    }
    const std::optional<QString> chosen = dialogs.chooseFolder(owner, label, ToDisplay(folder));
    if (!chosen) {
        return;
    }
    folder = core::WithoutTrailingSeparators(ToPathBytes(*chosen));
}

}  // namespace ui
