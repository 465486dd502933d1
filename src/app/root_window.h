#pragma once

#include <QPointer>
#include <QWidget>

namespace ostrim {

// The top-level window. The root view is set once start-up has built the container.
class HalvoAppWindow : public QWidget {
    Q_OBJECT
public:
    explicit HalvoAppWindow(QWidget* parent = nullptr);
    void setRoot(QWidget* root);
    QWidget* root() const { return _root; }

private:
    QPointer<QWidget> _root;
};

} // namespace ostrim
