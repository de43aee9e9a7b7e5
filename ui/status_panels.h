#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

namespace ui {

/// A status bar of text panels; every panel has its width, the last one also stretches.
class StatusPanels : public QStatusBar {
public:
    StatusPanels(const std::vector<int>& widths, QWidget* parent);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

private:
    std::vector<QLabel*> panels_;
};

}  // namespace ui
