#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ostrim {

// A top-level window without the system title bar that still moves, resizes and snaps
// through the window manager. Linux: pressing within `resizeBorder` of an edge starts the
// manager's own resize, and the drag area starts its move (startSystemMove). Windows: the
// native hit test keeps the resize borders and hands the drag area to the system caption.
class FramelessWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int resizeBorder = 6;

    explicit FramelessWindow(QWidget* window);

    // The widget whose empty space moves the window (the title bar's drag area).
    void setDragArea(QWidget* area) { _dragArea = area; }
    QWidget* dragArea() const { return _dragArea; }

    // For the window's nativeEvent: true when the message was answered.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result);

    // The edges a point lies on, none while maximised or full screen.
    static Qt::Edges edgesAt(const QPoint& pos, const QSize& size, int border);

    // Starts the window manager's move of the window; false where it cannot (then nothing moves).
    static bool startMove(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachNative();
    bool inDragArea(const QPoint& windowPos) const;

    QWidget* _window;
    QPointer<QWindow> _handle;
    QPointer<QWidget> _dragArea;
    bool _cursorSet = false;
};

// Shows the window if hidden or minimised (keeping it maximised when it was), raises it
// and gives it the focus.
void raiseWindow(QWidget* window);

} // namespace ostrim
