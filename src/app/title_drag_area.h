#pragma once

#include <functional>

#include <QPoint>
#include <QWidget>

class QMouseEvent;

namespace ostrim::detail {

// The free part of the title bar: pressing and moving drags the window, a double click
// maximises or restores it.
class DragArea : public QWidget {
    Q_OBJECT
public:
    explicit DragArea(std::function<void()> toggleMaximize, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void()> _toggleMaximize;
    bool _pressed = false;
    QPoint _pressAt;
};

} // namespace ostrim::detail
