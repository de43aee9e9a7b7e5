#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

namespace ui {

/// A status bar of text panels; every panel has its width, the last one also stretches and shows
/// a text too long for it elided in the middle (a path's start and its name stay), all of it in
/// its tooltip.
class StatusPanels : public QStatusBar {
public:
    StatusPanels(const std::vector<int>& widths, QWidget* parent);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

private:
    std::vector<QLabel*> panels_;
};

}  // namespace ui
