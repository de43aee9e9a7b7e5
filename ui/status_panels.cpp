/*
 * Builds a status bar from a list of panel widths and reads and writes the panels' texts by index.
 * The last panel is a label that keeps its whole text apart from the shortened one it displays, so
 * both accessors check for that kind of label first.
 */
#include "ui/status_panels.h"

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

namespace ui {
namespace {

// A label that shows its text elided in the middle where it is too narrow for all of it.
class MiddleElidingLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        showElided();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The room changed, so the text is cut anew from full_; a widened label gets back what it
        // had lost.
        showElided();
    }

private:
    void showElided() {
        const int room = contentsRect().width() - 2 * margin() - 2 * indent();
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(room, 0)));
    }

    QString full_;
};

}  // namespace

StatusPanels::StatusPanels(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool last = i + 1 == widths.size();
        QLabel* panel = last ? new MiddleElidingLabel(this) : new QLabel(this);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        if (last) {
            // With its size hint ignored, a long text cannot widen the panel or the window; the
            // minimum width still holds.
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            panel->setFixedWidth(widths[i]);
        }
        addWidget(panel, last ? 1 : 0);
        panels_.push_back(panel);
    }
}

void StatusPanels::setPanelText(int panel, const QString& text) {
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned
    // value and throws too.
    QLabel* label = panels_.at(static_cast<std::size_t>(panel));
    if (auto* eliding = dynamic_cast<MiddleElidingLabel*>(label)) {
        eliding->setFullText(text);
    } else {
        label->setText(text);
    }
}

QString StatusPanels::panelText(int panel) const {
    const QLabel* label = panels_.at(static_cast<std::size_t>(panel));
    if (const auto* eliding = dynamic_cast<const MiddleElidingLabel*>(label)) {
        // text() would give the shortened form here.
        return eliding->fullText();
    }
    return label->text();
}

}  // namespace ui
