#pragma once

#include <QPointer>
#include <QWidget>

namespace ostrim {

class FramelessWindow;

// The window's four layers, outside in: HalvoAppWindow (the top-level window), HalvoAppShell
// (what belongs to the desktop window), HalvoApp (the root view) and AppShell (the frame of
// the signed-in screens).
//
// HalvoAppWindow is the top-level window, without the system title bar (the application
// draws its own). The root view is set once start-up has built the container.
class HalvoAppWindow : public QWidget {
    Q_OBJECT
public:
    explicit HalvoAppWindow(QWidget* parent = nullptr);
    void setRoot(QWidget* root);
    QWidget* root() const { return _root; }
    FramelessWindow* frameless() const { return _frameless; }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> _root;
    FramelessWindow* _frameless;
};

} // namespace ostrim
