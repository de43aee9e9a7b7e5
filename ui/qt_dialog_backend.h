/*
 * Declares the Qt implementation of DialogBackend, whose methods each open one dialog and return
 * when the user has closed it.
 */
#pragma once

#include "ui/dialog_backend.h"

namespace ui {

/// The real dialogs: Qt's own (non-native) file dialogs and message boxes, application-modal.
class QtDialogBackend : public DialogBackend {
public:
    // The class has no fields, so nothing carries over between calls; the folder to start in has
    // to come from the caller each time.
    std::optional<QString> chooseFolder(QWidget* owner, const QString& label,
                                        const QString& preselected) override;
    std::optional<FileChoice> chooseSaveFile(QWidget* owner,
                                             const FileDialogRequest& request) override;
    std::optional<FileChoice> chooseOpenFile(QWidget* owner,
                                             const FileDialogRequest& request) override;
    void showMessage(QWidget* owner, const MessageRequest& message) override;
    bool askYesNo(QWidget* owner, const MessageRequest& question) override;
    std::optional<LoginAnswer> askLogin(QWidget* owner, const LoginRequest& request) override;
};

}  // namespace ui
