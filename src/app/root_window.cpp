#include "app/root_window.h"

#include <QVBoxLayout>

namespace ostrim {

HalvoAppWindow::HalvoAppWindow(QWidget* parent) : QWidget(parent)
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

} // namespace ostrim
