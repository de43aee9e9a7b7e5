/*
 * Shows the contact lists of a folder as tabs, loads the selected one into a text box, and saves
 * or sorts it on disk. Selecting a tab or a name in the combo box ends in ControlChange, which
 * first offers to save the old text and then calls loadFile. CurrentFile, cleanBytes_ and
 * encoding_ describe the list in the box and change together with it on load. Failures travel as
 * exceptions: a save that throws stops the load or the closing that would have dropped the text.
 */
#include "editor/tfgreylistpruefung.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "contacts/contact_folder.h"
#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/user_error.h"
#include "ui/display_text.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/status_panels.h"
#include "ui/text_box_text.h"
#include "ui/wrapping_tab_bar.h"

namespace {

// The style's standard pixmap steps in where the desktop theme has no icon of that name.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

constexpr const char* kHoldsNulBytes =
    "Datei %s enthält Nullbytes und wird nicht sortiert, damit nichts verloren geht";

}  // namespace

// The order of the last three steps matters: createControls makes the widgets that connectHandlers
// connects, and FormCreate fills them and loads a list.
TFgreylistPruefung::TFgreylistPruefung(std::function<std::string()> contactFolder,
                                       ui::DialogBackend& dialogs, shell::Launcher& launcher)
    : contactFolder_(std::move(contactFolder)),
      dialogs_(dialogs),
      mtools_(launcher,
              [this](const char* pattern, const std::string& path) {
                  ui::ShowInfoBox(dialogs_, this, ui::ToDisplay(pattern, path));
              }),
      listOrder_(contacts::ListOrder::UserLocaleName()) {
    setObjectName(QStringLiteral("FgreylistPruefung"));
    // Qt deletes the window once a close is accepted, so it has to be created with new, and a
    // pointer kept elsewhere dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Alias Listen überprüfen"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(761, 541);  // the client area of a 769x575 window
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Needs the size set just before: the centre of a 761x541 rectangle is (380, 270), and
        // that offset is taken from the screen's centre.
        move(screen->availableGeometry().center() - rect().center());
    }
    createControls();
    connectHandlers();
    ui::Guarded(dialogs_, this, [this] { FormCreate(); })();
}

TFgreylistPruefung::~TFgreylistPruefung() = default;

// Buttons appear in the order of the calls, because each one is appended to the toolbar here.
QToolButton* TFgreylistPruefung::addToolButton(const char* name, const QString& caption,
                                               const QIcon& icon) {
    auto* button = ui::Named(new QToolButton(ToolBar1), name);
    button->setText(caption);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(75);
    ToolBar1->addWidget(button);
    return button;
}

// Each widget gets a Qt parent that deletes it; the pointer members own nothing.
void TFgreylistPruefung::createControls() {
    ToolBar1 = ui::Named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    const QStyle* look = style();
    ToolButton1 = addToolButton("ToolButton1", QStringLiteral("Ende"),
                                ThemeIcon("application-exit", QStyle::SP_DialogCloseButton, look));
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton2"));
    btsave = addToolButton("btsave", QStringLiteral("Speichern"),
                           ThemeIcon("document-save", QStyle::SP_DialogSaveButton, look));
    btsort = addToolButton("btsort", QStringLiteral("Sortieren"),
                           ThemeIcon("view-sort-ascending", QStyle::SP_ArrowUp, look));
    // Nothing is loaded yet. Sorting is enabled by the first successful loadFile, saving by the
    // first change to the text.
    btsave->setEnabled(false);
    btsort->setEnabled(false);
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton4 = addToolButton("ToolButton4", QStringLiteral("Editor"),
                                ThemeIcon("accessories-text-editor", QStyle::SP_FileIcon, look));
    Label1 = ui::Named(new QLabel(QStringLiteral("Datei"), ToolBar1), "Label1");
    Label1->setContentsMargins(6, 0, 6, 0);
    ToolBar1->addWidget(Label1);
    Domainliste = ui::Named(new QComboBox(ToolBar1), "Domainliste");
    Domainliste->setEditable(false);
    Domainliste->setFixedWidth(145);
    ToolBar1->addWidget(Domainliste);

    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Control = ui::Named(new ui::WrappingTabBar(page), "Control");
    Memo = ui::Named(new QPlainTextEdit(page), "Memo");
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setTabChangesFocus(true);  // a TAB typed here would end up inside a whitelist entry
    // With the filter on both widgets, eventFilter sees their key strokes before they do,
    // whichever of the two has the focus.
    Memo->installEventFilter(this);
    Control->installEventFilter(this);
    layout->addWidget(Control);
    layout->addWidget(Memo);
    setCentralWidget(page);

    Status = ui::Named(new ui::StatusPanels({150}, this), "Status");
    setStatusBar(Status);
}

void TFgreylistPruefung::connectHandlers() {
    const auto guarded = [this](auto handler) { return ui::Guarded(dialogs_, this, handler); };
    connect(ToolButton1, &QToolButton::clicked, this, guarded([this] { close(); }));
    connect(btsave, &QToolButton::clicked, this, guarded([this] { btsaveClick(); }));
    connect(btsort, &QToolButton::clicked, this, guarded([this] { btsortClick(); }));
    connect(ToolButton4, &QToolButton::clicked, this, guarded([this] { ToolButton4Click(); }));
    connect(Control, &ui::WrappingTabBar::tabSelected, this, guarded([this] { ControlChange(); }));
    connect(Memo, &QPlainTextEdit::textChanged, this, guarded([this] { MemoChange(); }));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // FormCreate can reset the box without starting a load. The handler needs the index, hence its
    // own lambda instead of guarded.
    connect(Domainliste, &QComboBox::activated, this, [this](int index) {
        ui::Guarded(dialogs_, this, [this, index] { DomainlisteChange(index); })();
    });
}

// Tabs keep the order ListContactFiles returns, while the combo box is sorted, so an index in one
// says nothing about the other. Each combo item therefore carries its file name as bytes, which
// DomainlisteChange looks up in tabNames_.
void TFgreylistPruefung::FormCreate() {
    Control->clear();
    tabNames_ = contacts::ListContactFiles(contactFolder_());
    for (const std::string& name : tabNames_) {
        Control->addTab(ui::ToDisplay(name));
    }
    std::vector<std::string> sortedNames = tabNames_;
    listOrder_.Sort(sortedNames);
    for (const std::string& name : sortedNames) {
        Domainliste->addItem(ui::ToDisplay(name), QByteArray::fromStdString(name));
    }
    Domainliste->setCurrentIndex(-1);
    ControlChange();
}

// By now the tab bar already points to the new list, but CurrentFile still names the old one, so
// the question and the save concern the text being left. If that save throws, loadFile is not
// reached and the edited text stays.
void TFgreylistPruefung::ControlChange() {
    offerToSave();
    const int selected = Control->currentIndex();
    if (selected < 0) {
        return;  // a folder without contact lists: nothing to load
    }
    // A list that cannot be read leaves CurrentFile with the text shown, so a save never writes
    // one list's text into another.
    loadFile(
        contacts::ContactListPath(contactFolder_(), tabNames_[static_cast<std::size_t>(selected)]));
    setStatus(ui::ToDisplay("Datei %s geöffnet...", CurrentFile));
}

// Reading comes first, so a failure there leaves the box and all members as they were.
void TFgreylistPruefung::loadFile(const std::string& path) {
    std::string bytes = contacts::ReadText(path);
    CurrentFile = path;
    const ui::DisplayText shown = ui::TextForDisplay(bytes);
    // Equal text is not put in again, which leaves the box untouched, for instance when a list
    // that was already sorted is sorted again.
    if (shown.text != memoText()) {
        {
            // closeEvent refuses to close while this is set; the rollback resets it even if
            // filling the box throws.
            const QScopedValueRollback<bool> loading(loading_, true);
            // Filling in steps would report many changes; they are held back, and MemoChange is
            // called once by hand afterwards.
            const QSignalBlocker oneChangeOnly(Memo);
            ui::LoadBoxText(*Memo, shown.text);
        }
        MemoChange();
    }
    cleanBytes_ = std::move(bytes);
    encoding_ = shown.encoding;
    // Has to follow MemoChange, which marks the text as modified.
    setModified(false);
    btsort->setEnabled(true);
}

void TFgreylistPruefung::MemoChange() {
    setModified(true);
    setStatus(QStringLiteral("Veränderung in der Datei..."));
}

// The members and the modified mark are updated after WriteText returns, so a write that throws
// leaves the text marked as unsaved. Encoding may yield another encoding than the one passed in,
// and the next save starts from that one.
void TFgreylistPruefung::btsaveClick() {
    if (isModified()) {
        ui::EncodedText encoded = ui::TextFromDisplay(memoText(), encoding_);
        contacts::WriteText(CurrentFile, encoded.bytes);
        cleanBytes_ = std::move(encoded.bytes);
        encoding_ = encoded.encoding;
    } else {
        // Reached by Ctrl+S on unchanged text, as the button is disabled then. The bytes go out as
        // last loaded or saved, without a round trip through the text box.
        contacts::WriteText(CurrentFile, cleanBytes_);
    }
    setStatus(ui::ToDisplay("Datei %s gespeichert...", CurrentFile));
    setModified(false);
}

// Sorting works on the file, not on the box, so pending edits are saved first, without a question.
// loadFile then brings the sorted lines into the box.
void TFgreylistPruefung::btsortClick() {
    if (isModified()) {
        btsaveClick();
    }
    const std::string bytes = contacts::ReadFileBytes(CurrentFile);
    // Read as lines, a list ends at its first NUL byte: sorting would drop the rest.
    if (bytes.find('\0') != std::string::npos) {
        throw contacts::UserError(kHoldsNulBytes, CurrentFile);
    }
    std::vector<std::string> lines = contacts::SplitLines(bytes);
    listOrder_.Sort(lines);
    contacts::WriteLines(CurrentFile, lines);
    loadFile(CurrentFile);
}

// With tabs b.txt, a.txt the combo box shows a.txt, b.txt: choosing index 0 gives a.txt, which is
// found at tab 1. ControlChange also runs when that tab was current already, so the list is read
// anew.
void TFgreylistPruefung::DomainlisteChange(int index) {
    const std::string chosen = Domainliste->itemData(index).toByteArray().toStdString();
    const auto tab = std::find(tabNames_.begin(), tabNames_.end(), chosen);
    if (tab != tabNames_.end()) {
        Control->setCurrentIndex(static_cast<int>(tab - tabNames_.begin()));
    }
    ControlChange();
}

// Hands on the path alone; edits not yet saved stay in the text box.
void TFgreylistPruefung::ToolButton4Click() { mtools_.ShellOpenWith("notepad", CurrentFile); }

// A "no" returns just like unmodified text, and the caller goes on to drop the edits. A failed
// save leaves as an exception, which callers rely on to keep the text.
void TFgreylistPruefung::offerToSave() {
    if (isModified() &&
        dialogs_.askYesNo(this,
                          {QStringLiteral("Bestätigung"),
                           ui::ToDisplay("soll die Datei %s gespeichert werden?", CurrentFile),
                           ui::MessageIcon::Question})) {
        btsaveClick();
    }
}

void TFgreylistPruefung::closeEvent(QCloseEvent* event) {
    if (loading_) {
        event->ignore();  // a half-loaded text must never be offered for saving
        return;
    }
    // Qt calls this directly, not through ui::Guarded, and an exception must not escape into Qt's
    // event handling.
    try {
        offerToSave();
        event->accept();
    } catch (const std::exception& error) {
        event->ignore();  // the text stays, and so does the window
        ui::ShowErrorBox(dialogs_, this, error);
    }
}

bool TFgreylistPruefung::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Memo || watched == Control) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
        // Qt reports Shift+Tab as Key_Backtab, so that key means one step back. Returning true
        // keeps the widget from handling the stroke as well.
        if (control && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            selectNeighbourTab(key->key() == Qt::Key_Tab ? 1 : -1);
            return true;
        }
        if (watched == Memo && control && key->key() == Qt::Key_S) {
            ui::Guarded(dialogs_, this, [this] { btsaveClick(); })();
        }
    }
    return QMainWindow::eventFilter(watched, event);  // the key stroke goes on to the text box
}

void TFgreylistPruefung::selectNeighbourTab(int step) {
    if (Control->count() > 0) {
        // Adding the count keeps the left side from going negative: with 3 tabs, stepping back
        // from 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 6 % 3 = 0. The check above
        // prevents a division by zero.
        Control->selectTab((Control->currentIndex() + step + Control->count()) % Control->count());
    }
}

// The save button's enabled state is the modified flag itself; there is no separate member. Qt
// counts a widget as disabled when its parent is, so this holds while the toolbar is enabled.
bool TFgreylistPruefung::isModified() const { return btsave->isEnabled(); }

QString TFgreylistPruefung::memoText() const { return ui::BoxText(*Memo); }

void TFgreylistPruefung::setModified(bool modified) { btsave->setEnabled(modified); }

void TFgreylistPruefung::setStatus(const QString& text) { Status->setPanelText(0, text); }
