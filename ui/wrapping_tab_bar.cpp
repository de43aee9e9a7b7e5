/*
 * Draws a bar of tabs over as many rows as its width demands and lets mouse and arrow keys choose
 * one. Each change of the texts, the width or the visibility goes through relayout, which rebuilds
 * rects_ to match texts_ entry by entry; painting and hit testing index both lists alike and rely
 * on that. User input ends in selectTab, which sets the current tab and then emits the signal.
 */
#include "ui/wrapping_tab_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>

namespace ui {
namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 8;

}  // namespace

WrappingTabBar::WrappingTabBar(QWidget* parent) : QWidget(parent) {
    // The width comes from the window; the height follows from it (see relayout).
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(width()));
    setFocusPolicy(Qt::TabFocus);  // reached with Tab, as a tab control is; a click leaves focus
}

int WrappingTabBar::addTab(const QString& text) {
    texts_.append(text);
    if (current_ < 0) {
        // The first tab becomes current by itself, without tabSelected.
        current_ = 0;
    }
    relayout();
    return count() - 1;
}

void WrappingTabBar::clear() {
    texts_.clear();
    current_ = -1;
    // Empties rects_ along with texts_ and brings the height back to one row.
    relayout();
}

void WrappingTabBar::setCurrentIndex(int index) {
    current_ = index >= 0 && index < count() ? index : -1;
    update();
}

QRect WrappingTabBar::tabRect(int index) const {
    return index >= 0 && index < static_cast<int>(rects_.size()) ? rects_[index] : QRect();
}

// Counts the distinct top edges, as tabs of one row share theirs; without tabs it is 0.
int WrappingTabBar::rowCount() const {
    std::vector<int> tops;
    for (const QRect& rect : rects_) {
        if (std::find(tops.begin(), tops.end(), rect.top()) == tops.end()) {
            tops.push_back(rect.top());
        }
    }
    return static_cast<int>(tops.size());
}

QSize WrappingTabBar::tabSize(const QString& text) const {
    const QFontMetrics metrics = fontMetrics();
    // The height depends on the font alone, so all tabs of a layout are equally high and rows line
    // up.
    return {metrics.horizontalAdvance(text) + 2 * kHorizontalPadding,
            metrics.height() + kVerticalPadding};
}

std::vector<QRect> WrappingTabBar::layoutTabs(int width) const {
    std::vector<QRect> rects;
    int x = 0;
    int y = 0;
    for (const QString& text : texts_) {
        const QSize size = tabSize(text);
        // The test for x > 0 keeps a tab wider than the bar from leaving an empty row before it.
        // With width 100 and tabs 60, 30 and 40 wide, the first two end at 90; the third would end
        // at 130, so it starts the next row.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += size.height();
        }
        rects.emplace_back(QPoint(x, y), size);
        x += size.width();
    }
    return rects;
}

int WrappingTabBar::heightForWidth(int width) const {
    const std::vector<QRect> rects = layoutTabs(width);
    // The last tab is always in the lowest row, and QRect::bottom() is the last pixel inside,
    // hence the + 1. Without tabs one row's height is kept.
    return rects.empty() ? tabSize(QString()).height() : rects.back().bottom() + 1;
}

QSize WrappingTabBar::sizeHint() const { return {width(), heightForWidth(width())}; }

QSize WrappingTabBar::minimumSizeHint() const { return {0, heightForWidth(width())}; }

void WrappingTabBar::relayout() {
    rects_ = layoutTabs(width());
    // Until it is shown the bar has no real width yet, and one tab a row would make the
    // window needlessly tall.
    const int needed = isVisible() ? heightForWidth(width()) : tabSize(QString()).height();
    // setFixedHeight can lead through resizeEvent back into here; the comparison ends that loop.
    if (height() != needed) {
        setFixedHeight(needed);  // a height change keeps the width, so this settles at once
    }
    update();
}

void WrappingTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void WrappingTabBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Now isVisible() holds, so the height for all rows replaces the single row used until now.
    relayout();
}

void WrappingTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.rect = rects_[static_cast<std::size_t>(i)];
        option.text = texts_[i];
        option.shape = QTabBar::RoundedNorth;
        option.position = QStyleOptionTab::Middle;
        if (i == current_) {
            option.state |= QStyle::State_Selected;
            if (hasFocus()) {
                option.state |= QStyle::State_HasFocus;
            }
        }
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

void WrappingTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (rects_[static_cast<std::size_t>(i)].contains(event->position().toPoint())) {
            selectTab(i);
            return;
        }
    }
}

void WrappingTabBar::selectTab(int index) {
    if (index < 0 || index >= count() || index == current_) {
        return;
    }
    // Set before the signal, so that a slot reading currentIndex() gets the new tab.
    setCurrentIndex(index);
    emit tabSelected(index);
}

// The current tab shows the focus frame while the bar has the focus.
void WrappingTabBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void WrappingTabBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void WrappingTabBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // At the first tab this passes -1, which selectTab rejects, so the selection does not
            // wrap around; the same goes for the last tab below. With no tab selected, Right or
            // Down gives 0, the first tab.
            selectTab(current_ - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            selectTab(current_ + 1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace ui
