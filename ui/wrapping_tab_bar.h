#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

namespace ui {

/// A row of tabs that wraps onto further rows when the tabs do not fit the width, as a tab
/// control with several rows does (Qt's own tab bar only scrolls).
class WrappingTabBar : public QWidget {
    Q_OBJECT

public:
    explicit WrappingTabBar(QWidget* parent = nullptr);

    int addTab(const QString& text);
    void clear();
    int count() const { return static_cast<int>(texts_.size()); }
    QString tabText(int index) const { return texts_.value(index); }
    int currentIndex() const { return current_; }
    /// Selects a tab without emitting tabSelected; -1 selects none.
    void setCurrentIndex(int index);
    /// Selects a tab as the user does: tabSelected is emitted when it is another one.
    void selectTab(int index);
    QRect tabRect(int index) const;
    int rowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The height the rows of tabs need at width.
    int heightForWidth(int width) const override;

signals:
    /// The user selected another tab; it is already the current one.
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// The arrow keys select the previous or next tab, as a tab control's do.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QRect> layoutTabs(int width) const;
    QSize tabSize(const QString& text) const;
    /// Lays the tabs out for the current width; the bar takes the height its rows need.
    void relayout();

    QStringList texts_;
    std::vector<QRect> rects_;
    int current_ = -1;
};

}  // namespace ui
