#include "app/root_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QVBoxLayout>

#include "core/platform/frameless_window.h"

namespace ostrim {

namespace {

// The application's window, drawn without the system's title bar, is announced as the frame
// it is (the toolkit calls every top-level widget a plain window). While a menu holds the keys
// it is not the active window: the toolkit tells a reader of the window's state when the menu
// takes the keys, and a reader told the window is active leaves the menu for the window.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (QApplication::activePopupWidget()) {
            s.active = false;
        }
        return s;
    }
};

QAccessibleInterface* frameFactory(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<HalvoAppWindow*>(object)) {
        return new FrameAccessible(window);
    }
    return nullptr;
}

} // namespace

HalvoAppWindow::HalvoAppWindow(QWidget* parent) : QWidget(parent), _frameless(new FramelessWindow(this))
{
    static const bool factory = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    Q_UNUSED(factory);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HalvoAppWindow::setRoot(QWidget* root)
{
    delete _root;
    _root = root;
    if (root) {
        layout()->addWidget(root);
    }
}

bool HalvoAppWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return _frameless->nativeEvent(eventType, message, result) || QWidget::nativeEvent(eventType, message, result);
}

} // namespace ostrim
