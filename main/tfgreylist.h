#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/list_order.h"
#include "contacts/whitelist_collection.h"
#include "shell/mtools.h"
#include "ui/dialog_backend.h"
#include "ui/file_dialogs.h"

class QPlainTextEdit;
class TFgreylistPruefung;
class QPushButton;
class QTabWidget;

namespace ui {
class StatusPanels;
}

/// The main window "Greylist Ausnahmen": the commands as a column of buttons, the run log and
/// the written whitelist on two pages, the contact folder in the status bar.
class TFGreylist : public QWidget {
    Q_OBJECT

public:
    /// programFolder ends in "/"; the contact folder is found there at creation.
    TFGreylist(std::string programFolder, ui::DialogBackend& dialogs, shell::Launcher& launcher,
               QWidget* parent = nullptr);
    /// Editor windows still open go with the main window: they read its contact folder.
    ~TFGreylist() override;

    /// The current contact folder; editor windows read it anew at every load.
    const std::string& contactFolder() const { return ContactFolder; }

protected:
    /// Closing ends the program; each editor with unsaved text asks first, and a save that
    /// fails keeps the program open.
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void FormCreate();
    void btordnerClick();
    void btOrdnerzeigenClick();
    void btcopyClick();
    void btimportClick();
    void bteditClick();
    void btsaveClick();
    void showContactFolder();

    const std::string programFolder_;
    ui::DialogBackend& dialogs_;
    shell::Launcher& launcher_;
    shell::Mtools mtools_;
    std::string ContactFolder;
    contacts::ListOrder listOrder_;
    contacts::WhitelistCollection whitelist;
    ui::RememberingFileDialog save;
    ui::RememberingFileDialog Open;
    std::vector<QPointer<TFgreylistPruefung>> editors_;

    QPushButton* btimport = nullptr;
    QPushButton* btedit = nullptr;
    QPushButton* btsave = nullptr;
    QPushButton* btcopy = nullptr;
    QPushButton* btOrdnerzeigen = nullptr;
    QPushButton* btordner = nullptr;
    QTabWidget* control = nullptr;
    QWidget* TabSheet1 = nullptr;
    QPlainTextEdit* Protokoll = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    ui::StatusPanels* Status = nullptr;
};
