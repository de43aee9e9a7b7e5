#include "main/tfgreylist.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "contacts/contact_folder.h"
#include "contacts/contact_import.h"
#include "contacts/file_io.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"
#include "contacts/whitelist_run.h"
#include "editor/tfgreylistpruefung.h"
#include "ui/display_text.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/status_panels.h"
#include "ui/view_text.h"

namespace {

constexpr int kClientWidth = 642;
constexpr int kClientHeight = 416;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width) {
    auto* button = ui::Named(new QPushButton(caption, parent), name);
    button->setGeometry(left, top, width, 25);
    return button;
}

// A page that a multi-line text box fills completely.
QPlainTextEdit* AddTextPage(QTabWidget* control, QWidget* page, const char* boxName,
                            const QString& caption) {
    auto* box = ui::Named(new QPlainTextEdit(page), boxName);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);  // multi-line boxes pass Tab on to the next control
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    control->addTab(page, caption);
    return box;
}

// The save dialog's initial folder: the program folder without its trailing separator.
QString InitialFolder(const std::string& programFolder) {
    std::string folder = programFolder;
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return ui::ToDisplay(folder);
}

}  // namespace

TFGreylist::TFGreylist(std::string programFolder, ui::DialogBackend& dialogs,
                       shell::Launcher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      programFolder_(std::move(programFolder)),
      dialogs_(dialogs),
      launcher_(launcher),
      mtools_(launcher,
              [this](const char* pattern, const std::string& path) {
                  ui::ShowInfoBox(dialogs_, this, ui::ToDisplay(pattern, path));
              }),
      listOrder_(contacts::ListOrder::UserLocaleName()),
      whitelist(listOrder_),
      save(ui::RememberingFileDialog::Kind::Save, QStringLiteral("Whitelist speichern"),
           {QStringLiteral("Textdateien (*.txt)"), QStringLiteral("Alle Dateien (*)")},
           QStringLiteral("twexlist.txt")),
      Open(ui::RememberingFileDialog::Kind::Open, QString(), {QStringLiteral("Alle Dateien (*)")},
           QString()) {
    setObjectName(QStringLiteral("FGreylist"));
    setWindowTitle(QStringLiteral("Greylist Ausnahmen"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    connectHandlers();
    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TFGreylist::~TFGreylist() {
    for (const QPointer<TFgreylistPruefung>& editor : editors_) {
        delete editor.data();
    }
}

void TFGreylist::createControls() {
    btimport = MakeButton(this, "btimport", QStringLiteral("Datei importieren"), 10, 5, 131);
    btedit = MakeButton(this, "btedit", QStringLiteral("Dateien bearbeiten"), 10, 35, 131);
    btsave = MakeButton(this, "btsave", QStringLiteral("Whitelist erstellen"), 10, 65, 130);
    btcopy = MakeButton(this, "btcopy", QStringLiteral("Aktivieren"), 10, 95, 131);
    btOrdnerzeigen =
        MakeButton(this, "btOrdnerzeigen", QStringLiteral("Ordner anzeigen"), 5, 330, 130);
    btordner = MakeButton(this, "btordner", QStringLiteral("Ordner wählen"), 5, 365, 130);

    control = ui::Named(new QTabWidget(this), "control");
    control->setGeometry(150, 0, 492, 397);
    TabSheet1 = ui::Named(new QWidget(control), "TabSheet1");
    Protokoll = AddTextPage(control, TabSheet1, "Protokoll", QStringLiteral("Protokoll"));
    Protokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TabSheet2 = ui::Named(new QWidget(control), "TabSheet2");
    Memo1 = AddTextPage(control, TabSheet2, "Memo1", QStringLiteral("Whitelist"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
    control->setCurrentWidget(TabSheet1);

    Status = ui::Named(new ui::StatusPanels({120, 50}, this), "Status");
    Status->setGeometry(0, 397, kClientWidth, 19);
    Status->setPanelText(0, QStringLiteral("Kontaktordner:"));

    setTabOrder(btsave, btordner);
    setTabOrder(btordner, btimport);
    setTabOrder(btimport, btOrdnerzeigen);
    setTabOrder(btOrdnerzeigen, btcopy);
    setTabOrder(btcopy, btedit);
    setTabOrder(btedit, control);
    btsave->setFocus();
}

void TFGreylist::connectHandlers() {
    const auto connectClick = [this](QPushButton* button, void (TFGreylist::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                ui::Guarded(dialogs_, this, [this, handler] { (this->*handler)(); }));
    };
    connectClick(btsave, &TFGreylist::btsaveClick);
    connectClick(btimport, &TFGreylist::btimportClick);
    connectClick(btedit, &TFGreylist::bteditClick);
    connectClick(btordner, &TFGreylist::btordnerClick);
    connectClick(btOrdnerzeigen, &TFGreylist::btOrdnerzeigenClick);
    connectClick(btcopy, &TFGreylist::btcopyClick);
}

void TFGreylist::FormCreate() {
    ContactFolder = contacts::InitialContactFolder(programFolder_);
    showContactFolder();
}

void TFGreylist::showContactFolder() { Status->setPanelText(1, ui::ToDisplay(ContactFolder)); }

void TFGreylist::btordnerClick() {
    ui::ChooseFolder(dialogs_, this, QStringLiteral("Verzeichniswahl"), ContactFolder);
    showContactFolder();
}

void TFGreylist::btOrdnerzeigenClick() { mtools_.ShellOpen(ContactFolder); }

void TFGreylist::btcopyClick() {
    mtools_.ShellOpenWith(programFolder_ + "brendock.exe", "Tarnwick");
}

void TFGreylist::btimportClick() {
    const std::optional<QString> source = Open.execute(dialogs_, this, QString());
    if (!source) {
        return;
    }
    const std::string destination =
        contacts::ImportContactList(ui::ToPathBytes(*source), ContactFolder);
    ui::ShowInfoBox(
        dialogs_, this,
        ui::ToDisplay(contacts::FormatMessage(contacts::messages::kFileCreated, destination)));
}

void TFGreylist::bteditClick() {
    std::erase_if(editors_,
                  [](const QPointer<TFgreylistPruefung>& closed) { return closed.isNull(); });
    auto* editor = new TFgreylistPruefung([this] { return ContactFolder; }, dialogs_, launcher_);
    editors_.emplace_back(editor);
    editor->showMaximized();
}

void TFGreylist::closeEvent(QCloseEvent* event) {
    for (const QPointer<TFgreylistPruefung>& editor : editors_) {
        if (editor && !editor->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TFGreylist::btsaveClick() {
    std::string target;
    if (const auto transfer = contacts::TransferTarget(programFolder_)) {
        target = *transfer;
    } else {
        const std::optional<QString> chosen =
            save.execute(dialogs_, this, InitialFolder(programFolder_));
        if (!chosen) {
            return;
        }
        target = ui::ToPathBytes(*chosen);
    }
    Protokoll->clear();
    // The log lines go in together when the run ends or fails: one by one, each would cost a
    // layout of the log, and nothing is painted before the run ends anyway.
    QStringList logLines;
    const auto showLog = qScopeGuard([this, &logLines] {
        if (!logLines.isEmpty()) {
            Protokoll->appendPlainText(logLines.join(u'\n'));
        }
    });
    contacts::RunWhitelist(ContactFolder, target, whitelist, [&logLines](std::string_view line) {
        logLines.append(ui::ToDisplay(line));
    });
    ui::ShowFileText(*Memo1, contacts::ReadFileBytes<contacts::HugeString>(target));
    control->setCurrentWidget(TabSheet2);
}
