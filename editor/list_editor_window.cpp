/*
 * Shows the contact lists of a folder one per tab, lets the user edit, save and sort them, and
 * underlines what lint finds. Choosing a tab runs showSelectedList, which first offers to save the
 * edited text, then loads the list into document_ and shows it in the text box. document_ holds
 * the list as loaded, saved or sorted, the box holds what the user typed, and the save button's
 * enabled state is the only record that the two differ. Repairs, saves and sorts go through
 * write(), which locks the controls meanwhile. tabNames_ runs parallel to the tabs, so a tab's
 * index is also its index there.
 */
#include "editor/list_editor_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/files/file_failure.h"
#include "core/files/killed_writers.h"
#include "core/lint/contact_lint.h"
#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "ui/display_text.h"
#include "ui/message_boxes.h"
#include "ui/object_name.h"
#include "ui/status_panels.h"
#include "ui/text_box_text.h"
#include "ui/wrapping_tab_bar.h"

namespace {

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

// The line (0-based) of the text box where the list's line of that number begins. The box
// breaks the text at every line end, as the list is read; numbers count lines as editors do,
// so one number may stand for several lines (a lone CR in a list of LF breaks).
int BoxLineOf(const std::string& path, std::size_t number) {
    int line = 0;
    int found = -1;
    core::ReadNumberedListLines(path, [&](std::string_view, std::size_t lineNumber) {
        if (found < 0 && lineNumber >= number) {
            found = line;
        }
        ++line;
    });
    return found >= 0 ? found : line;
}

// Marks beyond these would make every repaint of a junk list slow; its first ones tell enough.
constexpr std::size_t kMostMarkedFindings = 10000;

}  // namespace

// contactFolder is called anew at each use instead of being kept as a path. The launcher is held
// by reference in desktopActions_ and must outlive the window.
ListEditorWindow::ListEditorWindow(std::function<std::string()> contactFolder,
                                   ui::DialogBackend& dialogs, desktop::Launcher& launcher,
                                   ui::WriteRunner& writes)
    : contactFolder_(std::move(contactFolder)),
      dialogs_(dialogs),
      writes_(writes),
      desktopActions_(launcher,
                      [this](const char* pattern, const std::string& path) {
                          ui::ShowInfoBox(dialogs_, this, ui::ToDisplay(pattern, path));
                      }),
      listOrder_(core::ListOrder::UserLocaleName()) {
    setObjectName(QStringLiteral("FgreylistPruefung"));
    // An accepted close deletes the window, so it has to be created with new, and a pointer to it
    // is dead after that. An ignored close event keeps it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Alias Listen überprüfen"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(761, 541);  // the client area of a 769x575 window
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // The order matters: connectHandlers needs the controls to exist, and fillTabs writes into the
    // tabs, the file choice and the text box.
    createControls();
    connectHandlers();
    ui::Guarded(dialogs_, this, [this] { fillTabs(); })();
}

ListEditorWindow::~ListEditorWindow() = default;

// Appends the button at the end of the tool bar, so the order of the calls in createControls is
// the order on screen.
QToolButton* ListEditorWindow::addToolButton(const char* name, const QString& caption,
                                             const QIcon& icon) {
    auto* button = ui::Named(new QToolButton(toolBar_), name);
    button->setText(caption);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(75);
    toolBar_->addWidget(button);
    return button;
}

void ListEditorWindow::createControls() {
    toolBar_ = ui::Named(new QToolBar(this), "toolBar_");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, toolBar_);
    const QStyle* look = style();
    closeButton_ = addToolButton("ToolButton1", QStringLiteral("Ende"),
                                 ThemeIcon("application-exit", QStyle::SP_DialogCloseButton, look));
    toolBar_->addSeparator()->setObjectName(QStringLiteral("ToolButton2"));
    saveButton_ = addToolButton("btsave", QStringLiteral("Speichern"),
                                ThemeIcon("document-save", QStyle::SP_DialogSaveButton, look));
    sortButton_ = addToolButton("btsort", QStringLiteral("Sortieren"),
                                ThemeIcon("view-sort-ascending", QStyle::SP_ArrowUp, look));
    // Disabled means unmodified here, as isModified reads this state. Sorting is enabled by
    // showDocument once a list has been loaded.
    saveButton_->setEnabled(false);
    sortButton_->setEnabled(false);
    toolBar_->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
    textEditorButton_ =
        addToolButton("ToolButton4", QStringLiteral("Editor"),
                      ThemeIcon("accessories-text-editor", QStyle::SP_FileIcon, look));
    fileLabel_ = ui::Named(new QLabel(QStringLiteral("Datei"), toolBar_), "Label1");
    fileLabel_->setContentsMargins(6, 0, 6, 0);
    toolBar_->addWidget(fileLabel_);
    fileChoice_ = ui::Named(new QComboBox(toolBar_), "Domainliste");
    fileChoice_->setEditable(false);
    fileChoice_->setFixedWidth(145);
    toolBar_->addWidget(fileChoice_);

    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = ui::Named(new ui::WrappingTabBar(page), "Control");
    text_ = ui::Named(new QPlainTextEdit(page), "Memo");
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setTabChangesFocus(true);  // a TAB typed here would end up inside a whitelist entry
    // Key presses arrive at the text box itself but tooltip requests at its viewport, so
    // eventFilter has to watch both.
    text_->installEventFilter(this);
    text_->viewport()->installEventFilter(this);
    tabs_->installEventFilter(this);
    layout->addWidget(tabs_);
    layout->addWidget(text_);
    setCentralWidget(page);

    status_ = ui::Named(new ui::StatusPanels({150}, this), "Status");
    setStatusBar(status_);
}

void ListEditorWindow::connectHandlers() {
    const auto guarded = [this](auto handler) { return ui::Guarded(dialogs_, this, handler); };
    connect(closeButton_, &QToolButton::clicked, this, guarded([this] { close(); }));
    connect(saveButton_, &QToolButton::clicked, this, guarded([this] { saveList(); }));
    connect(sortButton_, &QToolButton::clicked, this, guarded([this] { sortList(); }));
    connect(textEditorButton_, &QToolButton::clicked, this,
            guarded([this] { openInTextEditor(); }));
    connect(tabs_, &ui::WrappingTabBar::tabSelected, this, guarded([this] { showSelectedList(); }));
    connect(text_, &QPlainTextEdit::textChanged, this, guarded([this] { markModified(); }));
    // This handler needs the index, so it is wrapped at the time of the call. activated is sent
    // only for a choice by the user, even of the entry already shown, so setCurrentIndex in
    // fillTabs does not load a list.
    connect(fileChoice_, &QComboBox::activated, this, [this](int index) {
        ui::Guarded(dialogs_, this, [this, index] { selectListNamed(index); })();
    });
}

void ListEditorWindow::fillTabs() {
    tabs_->clear();
    // A list torn by a killed save is put right before it is shown.
    write([folder = contactFolder_()] {
        if (const auto failure =
                core::RecoverInterruptedWritesIn(folder, core::LeftoverAction::PutRight)) {
            throw core::FileError(*failure);
        }
    });
    tabNames_ = core::ListContactFiles(contactFolder_());
    for (const std::string& name : tabNames_) {
        tabs_->addTab(ui::ToDisplay(name));
    }
    // Sorted as a copy: tabNames_ must keep the order of the tabs, because their index is used to
    // look names up in it.
    std::vector<std::string> sortedNames = tabNames_;
    listOrder_.Sort(sortedNames);
    for (const std::string& name : sortedNames) {
        // The item carries the name's exact bytes as data; selectListNamed looks those up, not the
        // text made for display.
        fileChoice_->addItem(ui::ToDisplay(name), QByteArray::fromStdString(name));
    }
    fileChoice_->setCurrentIndex(-1);
    showSelectedList();
}

void ListEditorWindow::showSelectedList() {
    // The tab has already moved on, but document_ still holds the list that was edited, so the
    // offer to save has to come before the load. Answering no to it lets the load replace the
    // edited text.
    const int selected = tabs_->currentIndex();
    if (!offerToSave() || selected < 0) {
        return;  // the edited text stays, or a folder without contact lists: nothing to load
    }
    // A list that cannot be read leaves the document with the text shown, so a save never
    // writes one list's text into another.
    loadFile(
        core::ContactListPath(contactFolder_(), tabNames_[static_cast<std::size_t>(selected)]));
    setStatus(ui::ToDisplay("Datei %s geöffnet...", currentFile()));
}

void ListEditorWindow::loadFile(const std::string& path) {
    document_.Load(path);
    showDocument();
}

// Brings the box in line with document_ after a load or a sort. When the text is the same the box
// is not refilled, so the cursor stays where it was; the modified mark and the findings are
// renewed either way.
void ListEditorWindow::showDocument() {
    const QString shown = ui::FromUtf16(document_.Text());
    if (shown != boxText()) {
        {
            // closeEvent ignores a close while this is set. The signals are blocked so that
            // filling the box does not run markModified for each change; it is called once by hand
            // afterwards.
            const QScopedValueRollback<bool> loading(loading_, true);
            const QSignalBlocker oneChangeOnly(text_);
            ui::LoadBoxText(*text_, shown);
        }
        // Called for its status text, as the modified mark is cleared again just below.
        // showSelectedList then replaces that text, but after a sort it stays in the status bar.
        markModified();
    }
    setModified(false);
    sortButton_->setEnabled(true);
    markFindings();
}

// Runs only after a load, a sort or a save, when box and document agree, so that line numbers of
// the document's bytes fit the box. Typing does not renew the findings.
void ListEditorWindow::markFindings() {
    findingsByBlock_.clear();
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(Qt::red);
    for (const core::LintFinding& finding :
         core::LintListBytes(currentFile(), document_.UneditedBytes(), kMostMarkedFindings)) {
        const int block = static_cast<int>(finding.line) - 1;
        // A first finding creates an empty entry here, so text already in it means the line has
        // its underline. Two findings on one line give one underline and a tooltip of two lines.
        QString& messages = findingsByBlock_[block];
        const bool marked = !messages.isEmpty();
        messages += (marked ? QStringLiteral("\n") : QString()) + ui::ToDisplay(finding.message);
        if (marked) {
            continue;  // one underline per line
        }
        const QTextBlock shown = text_->document()->findBlockByNumber(block);
        if (!shown.isValid()) {
            continue;  // a NUL after the last line: nothing to underline
        }
        QTextCursor line(shown);
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        marks.append({line, wavy});
    }
    text_->setExtraSelections(marks);
}

// pos is in viewport coordinates, as cursorForPosition expects and the viewport's tooltip event
// delivers. A wrapped line is one block, so each of its rows gives the same findings.
QString ListEditorWindow::findingsAt(const QPoint& pos) const {
    const auto found = findingsByBlock_.find(text_->cursorForPosition(pos).blockNumber());
    return found == findingsByBlock_.end() ? QString() : found->second;
}

// Compares path as a string with the paths built from the tab names; a path that matches none of
// them leaves the window as it is.
void ListEditorWindow::showLine(const std::string& path, std::size_t line) {
    const std::string folder = contactFolder_();
    for (std::size_t tab = 0; tab < tabNames_.size(); ++tab) {
        if (core::ContactListPath(folder, tabNames_[tab]) != path) {
            continue;
        }
        tabs_->setCurrentIndex(static_cast<int>(tab));
        // An edited text of that list stays as it is; any other text is loaded anew, so that the
        // line is the file's.
        if (currentFile() != path || !isModified()) {
            showSelectedList();
        }
        // When the user wanted to save but the save was declined, the box still holds the other
        // list, and its cursor must not move.
        if (currentFile() == path) {
            // The number comes from the file on disk, but an edited box may have fewer lines by
            // now; the last line then stands in.
            const QTextBlock block = text_->document()->findBlockByNumber(BoxLineOf(path, line));
            text_->setTextCursor(
                QTextCursor(block.isValid() ? block : text_->document()->lastBlock()));
            text_->centerCursor();
            text_->setFocus();
        }
        return;
    }
}

void ListEditorWindow::markModified() {
    setModified(true);
    setStatus(QStringLiteral("Veränderung in der Datei..."));
}

// Returns false when the list was not saved; sortList and offerToSave then stop, so the edited
// text is not replaced. An exception leaves the modified mark set as well.
bool ListEditorWindow::saveList() {
    const auto confirm = [this](const std::string& path) {
        // The question comes up in the middle of a running write, so it goes through the write
        // runner instead of straight to the dialog.
        return writes_.ask([this, &path] { return confirmOverwrite(path); });
    };
    // The box is read before the write starts, so that the write itself touches no widget. It
    // stays unset for an unmodified list, which Ctrl+S can still save.
    std::optional<std::u16string> edited;
    if (isModified()) {
        edited = boxText().toStdU16String();
    }
    bool saved = false;
    // The lambda works on locals of this method by reference, so write may return only when it has
    // finished.
    write([this, &confirm, &edited, &saved] {
        saved = edited ? document_.Save(*edited, confirm) : document_.Save(confirm);
    });
    if (!saved) {
        return false;
    }
    setStatus(ui::ToDisplay("Datei %s gespeichert...", currentFile()));
    setModified(false);
    markFindings();
    return true;
}

bool ListEditorWindow::confirmOverwrite(const std::string& path) {
    return dialogs_.askYesNo(this, {QStringLiteral("Bestätigung"),
                                    ui::ToDisplay(core::messages::kChangedSinceLoaded, path),
                                    ui::MessageIcon::Question, true});
}

void ListEditorWindow::sortList() {
    // The sort works on document_, not on the box, so edits are saved first, without asking;
    // otherwise showDocument would overwrite them with the sorted older text.
    if (isModified() && !saveList()) {
        return;
    }
    write([this] { document_.Sort(listOrder_); });
    showDocument();
}

// Within this method, write means the argument, not the method.
void ListEditorWindow::write(const std::function<void()>& write) {
    // Nothing of the window may change the list or the document while the write uses them;
    // the window itself stays enabled, as a question of the write is owned by it.
    const QScopedValueRollback<bool> writing(writing_, true);
    // Disabling the page or the tool bar takes the focus from a control inside it, so the control
    // is remembered here.
    QWidget* const focused = focusWidget();
    centralWidget()->setEnabled(false);
    toolBar_->setEnabled(false);
    // Runs on an exception too, so a failed write does not leave the window locked. The focus
    // comes last because a disabled widget cannot take it.
    const auto enabled = qScopeGuard([this, focused] {
        centralWidget()->setEnabled(true);
        toolBar_->setEnabled(true);
        if (focused != nullptr) {
            focused->setFocus();
        }
    });
    writes_.run(write);
}

// The file choice is sorted and the tabs are not, so index cannot be used for the tabs: with tabs
// "b", "a" and a choice showing "a", "b", index 0 means tab 1.
void ListEditorWindow::selectListNamed(int index) {
    const std::string chosen = fileChoice_->itemData(index).toByteArray().toStdString();
    const auto tab = std::find(tabNames_.begin(), tabNames_.end(), chosen);
    if (tab != tabNames_.end()) {
        tabs_->setCurrentIndex(static_cast<int>(tab - tabNames_.begin()));
    }
    showSelectedList();
}

// The editor is given the file on disk, so edits not yet saved here do not appear in it.
void ListEditorWindow::openInTextEditor() { desktopActions_.openWith("notepad", currentFile()); }

// True means the text may be replaced or dropped: it was unmodified, the user did not want it
// saved, or it has been saved. False comes only from a save that was asked for and then declined.
bool ListEditorWindow::offerToSave() {
    if (isModified() &&
        dialogs_.askYesNo(this,
                          {QStringLiteral("Bestätigung"),
                           ui::ToDisplay("soll die Datei %s gespeichert werden?", currentFile()),
                           ui::MessageIcon::Question})) {
        return saveList();
    }
    return true;
}

void ListEditorWindow::closeEvent(QCloseEvent* event) {
    if (loading_ || writing_) {
        event->ignore();  // a half-loaded text must never be offered for saving, nor a write cut
        return;
    }
    // Caught here and not by ui::Guarded, because a failed save must also ignore the event;
    // otherwise the window would close and lose the text.
    try {
        if (offerToSave()) {
            event->accept();
        } else {
            event->ignore();  // the user kept the list on disk and the text in the window
        }
    } catch (const std::exception& error) {
        event->ignore();  // the text stays, and so does the window
        ui::ShowErrorBox(dialogs_, this, error);
    }
}

bool ListEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString findings = findingsAt(help->pos());
        if (findings.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), findings, text_->viewport());
        }
        return true;
    }
    if ((watched == text_ || watched == tabs_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
        // Qt reports Tab with Shift held as Key_Backtab, so Ctrl+Shift+Tab steps to the left.
        // Returning true keeps the key from the text box and the tab bar.
        if (control && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            selectNeighbourTab(key->key() == Qt::Key_Tab ? 1 : -1);
            return true;
        }
        if (watched == text_ && control && key->key() == Qt::Key_S) {
            ui::Guarded(dialogs_, this, [this] { saveList(); })();
        }
    }
    return QMainWindow::eventFilter(watched, event);  // the key stroke goes on to the text box
}

void ListEditorWindow::selectNeighbourTab(int step) {
    if (tabs_->count() > 0) {
        // Adding the count keeps the sum from going negative: with 3 tabs, a step of -1 from tab 0
        // gives (0 - 1 + 3) % 3 = 2, and +1 from tab 2 gives 6 % 3 = 0. The test above prevents a
        // division by zero.
        tabs_->selectTab((tabs_->currentIndex() + step + tabs_->count()) % tabs_->count());
    }
}

// A widget in a disabled parent counts as disabled too, so this is false throughout a write,
// whatever the text. Ask before write() or after it, as saveList does.
bool ListEditorWindow::isModified() const { return saveButton_->isEnabled(); }

QString ListEditorWindow::boxText() const { return ui::BoxText(*text_); }

void ListEditorWindow::setModified(bool modified) { saveButton_->setEnabled(modified); }

void ListEditorWindow::setStatus(const QString& text) { status_->setPanelText(0, text); }
