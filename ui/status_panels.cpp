#include "ui/status_panels.h"

#include <QLabel>

namespace ui {

StatusPanels::StatusPanels(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        const bool last = i + 1 == widths.size();
        if (last) {
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long paths clip
        } else {
            panel->setFixedWidth(widths[i]);
        }
        addWidget(panel, last ? 1 : 0);
        panels_.push_back(panel);
    }
}

void StatusPanels::setPanelText(int panel, const QString& text) {
    panels_.at(static_cast<std::size_t>(panel))->setText(text);
}

QString StatusPanels::panelText(int panel) const {
    return panels_.at(static_cast<std::size_t>(panel))->text();
}

}  // namespace ui
