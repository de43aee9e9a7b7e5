#pragma once

#include <QMainWindow>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/lists/list_document.h"
#include "core/whitelist/list_order.h"
#include "desktop/desktop_actions.h"
#include "ui/dialog_backend.h"
#include "ui/write_runner.h"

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
/// selected list's text for editing, a question before unsaved text is left, and the lines
/// with findings marked (wavy underline, the findings as tooltip) as of the last load or save.
class ListEditorWindow : public QMainWindow {
    Q_OBJECT

public:
    /// contactFolder gives the main window's current contact folder at every load; every write
    /// goes through writes.
    ListEditorWindow(std::function<std::string()> contactFolder, ui::DialogBackend& dialogs,
                     desktop::Launcher& launcher, ui::WriteRunner& writes);
    ~ListEditorWindow() override;

    /// True while the text was changed after it was last loaded or saved.
    bool isModified() const;

    /// The path of the list shown; empty until one was loaded.
    const std::string& currentFile() const { return document_.path(); }

    /// Shows the list at path with the cursor at the start of its 1-based line: the tab of that
    /// path in the current contact folder, loaded with the save question of a tab change unless
    /// it is shown with edited text already. Nothing happens for a path that has no tab.
    void showLine(const std::string& path, std::size_t line);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    QToolButton* addToolButton(const char* name, const QString& caption, const QIcon& icon);

    void fillTabs();
    /// The tab-change step: the save question, then the selected tab's list is loaded.
    void showSelectedList();
    void markModified();
    /// Saves the text; false when the list changed on disk and the user kept it.
    bool saveList();
    void sortList();
    /// Runs write through writes_, the window's input held meanwhile.
    void write(const std::function<void()>& write);
    void selectListNamed(int index);
    void openInTextEditor();
    /// Ctrl+Tab and Ctrl+Shift+Tab: the next or previous tab, round the end, with the save
    /// question of the tab change.
    void selectNeighbourTab(int step);

    /// Asks "soll die Datei ... gespeichert werden?" when modified and saves on "&Ja"; false
    /// when the text must stay because its save was declined.
    bool offerToSave();
    /// "Die Datei ... wurde inzwischen geändert. Trotzdem speichern?"; true to overwrite.
    bool confirmOverwrite(const std::string& path);
    /// Loads path into the document and the text box; a list that cannot be read leaves both.
    void loadFile(const std::string& path);
    /// Puts the document's text into the text box, clean.
    void showDocument();
    /// Marks the lines with findings of the list as last loaded or saved.
    void markFindings();
    /// The findings of the line under pos of the text box, one per line.
    QString findingsAt(const QPoint& pos) const;
    QString boxText() const;
    void setModified(bool modified);
    void setStatus(const QString& text);

    std::function<std::string()> contactFolder_;
    ui::DialogBackend& dialogs_;
    ui::WriteRunner& writes_;
    desktop::DesktopActions desktopActions_;
    core::ListOrder listOrder_;
    std::vector<std::string> tabNames_;       // the file names behind the tab captions, as bytes
    core::ListDocument document_;             // the list shown, as last loaded or saved
    bool loading_ = false;                    // while a large text goes into the box in steps
    bool writing_ = false;                    // while a write of the list goes
    std::map<int, QString> findingsByBlock_;  // the marked lines (0-based) and their messages

    QToolBar* toolBar_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QToolButton* textEditorButton_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QComboBox* fileChoice_ = nullptr;
    ui::WrappingTabBar* tabs_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    ui::StatusPanels* status_ = nullptr;
};
