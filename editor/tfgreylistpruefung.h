#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "contacts/list_order.h"
#include "contacts/text_codec.h"
#include "shell/mtools.h"
#include "ui/dialog_backend.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

namespace ui {
class StatusPanels;
class WrappingTabBar;
}  // namespace ui

/// The editor window "Alias Listen überprüfen": one tab per contact list of the folder, the
/// selected list's text for editing, and a question before unsaved text is left.
class TFgreylistPruefung : public QMainWindow {
    Q_OBJECT

public:
    /// contactFolder gives the main window's current contact folder at every load.
    TFgreylistPruefung(std::function<std::string()> contactFolder, ui::DialogBackend& dialogs,
                       shell::Launcher& launcher);
    ~TFgreylistPruefung() override;

    /// True while the text was changed after it was last loaded or saved.
    bool isModified() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    QToolButton* addToolButton(const char* name, const QString& caption, const QIcon& icon);

    void FormCreate();
    void ControlChange();
    void MemoChange();
    void btsaveClick();
    void btsortClick();
    void DomainlisteChange(int index);
    void ToolButton4Click();
    /// Ctrl+Tab and Ctrl+Shift+Tab: the next or previous tab, round the end, with the save
    /// question of the tab change.
    void selectNeighbourTab(int step);

    /// Asks "soll die Datei ... gespeichert werden?" when modified and saves on "&Ja".
    void offerToSave();
    /// Loads path into Memo as one text; CurrentFile becomes path once it was read.
    void loadFile(const std::string& path);
    QString memoText() const;
    void setModified(bool modified);
    void setStatus(const QString& text);

    std::function<std::string()> contactFolder_;
    ui::DialogBackend& dialogs_;
    shell::Mtools mtools_;
    contacts::ListOrder listOrder_;
    std::vector<std::string> tabNames_;  // the file names behind the tab captions, as bytes
    std::string CurrentFile;
    std::string cleanBytes_;  // the bytes of the text as last loaded or saved
    contacts::TextEncoding encoding_ = contacts::TextEncoding::Utf8;
    bool loading_ = false;  // while a large text goes into Memo in steps

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* btsave = nullptr;
    QToolButton* btsort = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Domainliste = nullptr;
    ui::WrappingTabBar* Control = nullptr;
    QPlainTextEdit* Memo = nullptr;
    ui::StatusPanels* Status = nullptr;
};
