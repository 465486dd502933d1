#include "app/root_window.h"

#include <QVBoxLayout>

#include "core/platform/frameless_window.h"

namespace ostrim {

HalvoAppWindow::HalvoAppWindow(QWidget* parent) : QWidget(parent), _frameless(new FramelessWindow(this))
{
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
