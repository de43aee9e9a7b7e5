/*
 * Builds the program's modal dialogs from Qt widgets and returns what the user confirmed. Each
 * public method sets up a dialog on the stack, runs it through ExecModal and reads the answer
 * before the dialog is destroyed. Saving and opening share RunFileDialog and differ only in the
 * accept mode. Message boxes pass through FitCaption once their buttons and details are in place,
 * and anything to be centred is centred last, when its size is settled. A cancelled file, folder
 * or login dialog gives an empty optional.
 */
#include "ui/qt_dialog_backend.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {
namespace {

// Runs the modal dialog, then gives the activation back to the owner's window. Without a window
// manager nothing else would: no window would take the keyboard until the user clicked one.
int ExecModal(QDialog& dialog, QWidget* owner) {
    // The owner's window may be destroyed while the dialog runs its event loop; the QPointer is
    // then null and the activation is skipped.
    const QPointer<QWidget> window = owner != nullptr ? owner->window() : nullptr;
    const int result = dialog.exec();
    if (window && window->isVisible()) {
        window->activateWindow();
    }
    return result;
}

void PrepareModal(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog looks and behaves the same on every desktop and honours settings a native
    // one may ignore, such as the label set in chooseFolder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<FileChoice> RunFileDialog(QWidget* owner, const FileDialogRequest& request,
                                        QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner);
    PrepareModal(dialog);
    // The dialog does not ask before an existing file is chosen for saving; the path is returned
    // without that question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    // Any name may be typed: an open dialog does not test that the file exists.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.title.isEmpty()) {
        dialog.setWindowTitle(request.title);
    }
    dialog.setNameFilters(request.nameFilters);
    // An index outside the list leaves the dialog on its first filter.
    if (request.filterIndex >= 0 && request.filterIndex < request.nameFilters.size()) {
        dialog.selectNameFilter(request.nameFilters.at(request.filterIndex));
    }
    if (!request.initialFolder.isEmpty()) {
        dialog.setDirectory(request.initialFolder);
    }
    // Must follow setDirectory: a full path moves the dialog to that file's own folder, so a
    // remembered path wins over initialFolder. A bare name is only filled in.
    dialog.selectFile(request.fileName);
    if (ExecModal(dialog, owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // indexOf gives -1 when the selected filter is not in the request, and the first match when a
    // filter is listed twice.
    return FileChoice{dialog.selectedFiles().constFirst(),
                      static_cast<int>(request.nameFilters.indexOf(dialog.selectedNameFilter()))};
}

// Room beside a caption in a window manager's title bar: its icon and buttons.
constexpr int kTitleBarRoom = 120;

// A window manager cuts a caption wider than its box ("Tarnwick - Whitelist gen…" above a short
// question); the box is made wide enough for its caption, in a bold title font.
void FitCaption(QMessageBox& box) {
    // QMessageBox lays itself out in a grid, but that is not part of its interface. With another
    // layout the box simply keeps its own width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    // An empty item in a new last row across all columns: it forces the width and adds no height
    // of its own. A plain resize would not do, as a message box sets its own size when shown. The
    // layout takes ownership of the item.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void CentreOnScreen(QWidget& widget) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be settled before the move, which uses it. On a free area of 1920 by 1040
        // at the origin the centre is (959, 519); a box of 400 by 200 has its own at (199, 99) and
        // goes to (760, 420).
        widget.adjustSize();
        widget.move(screen->availableGeometry().center() - widget.rect().center());
    }
}

}  // namespace

std::optional<QString> QtDialogBackend::chooseFolder(QWidget* owner, const QString& label,
                                                     const QString& preselected) {
    QFileDialog dialog(owner);
    PrepareModal(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, label);
    if (!preselected.isEmpty()) {
        dialog.setDirectory(preselected);
    }
    if (ExecModal(dialog, owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<FileChoice> QtDialogBackend::chooseSaveFile(QWidget* owner,
                                                          const FileDialogRequest& request) {
    return RunFileDialog(owner, request, QFileDialog::AcceptSave);
}

std::optional<FileChoice> QtDialogBackend::chooseOpenFile(QWidget* owner,
                                                          const FileDialogRequest& request) {
    return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
}

void QtDialogBackend::showMessage(QWidget* owner, const MessageRequest& message) {
    // Only Stop gets an icon here; any other value, Question included, shows none.
    QMessageBox box(message.icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    message.caption, message.text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    // Widening comes before centring, or the box would be placed by its old width and sit too far
    // to the right.
    FitCaption(box);
    CentreOnScreen(box);
    ExecModal(box, owner);
}

bool QtDialogBackend::askYesNo(QWidget* owner, const MessageRequest& question) {
    QMessageBox box(QMessageBox::Question, question.caption, question.text, QMessageBox::NoButton,
                    owner);
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    // The default button answers the Enter key, so noIsDefault makes a hasty Enter mean "&Nein".
    box.setDefaultButton(question.noIsDefault ? no : yes);
    // Esc and the close box count as a click on this button, so clickedButton below is then no,
    // and the answer false.
    box.setEscapeButton(no);
    if (!question.details.isEmpty()) {
        box.setDetailedText(question.details);
    }
    box.setWindowModality(Qt::ApplicationModal);
    // Called after the buttons and details are added, because it appends below the rows the grid
    // has at that moment.
    FitCaption(box);
    ExecModal(box, owner);
    // The buttons are the method's own, not standard ones, so the answer is found by comparing
    // pointers and not from the result of exec.
    return box.clickedButton() == yes;
}

std::optional<LoginAnswer> QtDialogBackend::askLogin(QWidget* owner, const LoginRequest& request) {
    // The widgets and layouts made below end up as children of this dialog and are deleted with it
    // when the method returns.
    QDialog dialog(owner);
    dialog.setWindowTitle(request.caption);
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* text = new QLabel(request.text, &dialog);
    text->setWordWrap(true);
    auto* user = new QLineEdit(&dialog);
    user->setObjectName(QStringLiteral("loginUser"));
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("loginPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    // The form layout ties each label to its field, so Alt with the marked letter moves the
    // keyboard there.
    fields->addRow(QStringLiteral("&Benutzer:"), user);
    fields->addRow(QStringLiteral("&Passwort:"), password);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Anmelden"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // The button box only emits signals; without these two connections neither button would close
    // the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    CentreOnScreen(dialog);
    if (ExecModal(dialog, owner) != QDialog::Accepted) {
        return std::nullopt;
    }
    // Both texts are returned as typed, empty ones too. The echo mode hides the password on screen
    // only; text() still gives its real characters.
    return LoginAnswer{user->text(), password->text()};
}

}  // namespace ui
