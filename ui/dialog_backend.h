#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ui {

/// What a file dialog is opened with.
struct FileDialogRequest {
    QString title;  // empty: the dialog's own caption
    QStringList nameFilters;
    int filterIndex = 0;
    QString initialFolder;  // empty: none
    QString fileName;       // pre-filled name or full path
};

/// What the user confirmed in a file dialog.
struct FileChoice {
    QString path;
    int filterIndex = 0;
};

enum class MessageIcon { None, Stop, Question };

struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool noIsDefault = false;  // a question whose safe answer is "&Nein"
    QString details = {};      // shown behind the box's details button; empty: no such button
};

/// A login asked for: the text says who asks and why.
struct LoginRequest {
    QString caption;
    QString text;
};

/// What the user typed into a login dialog.
struct LoginAnswer {
    QString user;
    QString password;
};

/// Shows the modal dialogs and message boxes of the windows. The windows keep what a dialog
/// remembers; a backend only displays. Tests replace the Qt backend with a scripted one.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;

    /// A folder browse dialog with label above the folder tree; nothing preselected when empty.
    virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& label,
                                                const QString& preselected) = 0;
    virtual std::optional<FileChoice> chooseSaveFile(QWidget* owner,
                                                     const FileDialogRequest& request) = 0;
    virtual std::optional<FileChoice> chooseOpenFile(QWidget* owner,
                                                     const FileDialogRequest& request) = 0;
    /// A message box with one OK button, centred.
    virtual void showMessage(QWidget* owner, const MessageRequest& message) = 0;
    /// A question with "&Ja" (the default unless noIsDefault) and "&Nein" (Esc, close box);
    /// true for "&Ja".
    virtual bool askYesNo(QWidget* owner, const MessageRequest& question) = 0;
    /// User and password ("Anmelden"), or none ("Abbrechen", Esc, close box). The password is
    /// typed unseen.
    virtual std::optional<LoginAnswer> askLogin(QWidget* owner, const LoginRequest& request) = 0;
};

}  // namespace ui
