#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ostrim {

namespace state {
class Container;
}

namespace detail {
class TitleBar;
}

// The window's own frame: the 36 px title bar above whatever the router shows. It sits
// above the router's navigator, so it is the same on every screen and stays usable while
// a dialog is open below it.
class WindowFrame : public QWidget {
    Q_OBJECT
public:
    explicit WindowFrame(state::Container& container, QWidget* content = nullptr, QWidget* parent = nullptr);

    detail::TitleBar* titleBar() const { return _titleBar; }
    QWidget* content() const { return _content; }
    // Puts `content` below the title bar (the frame takes it); the previous one is only removed.
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    detail::TitleBar* _titleBar;
    QVBoxLayout* _column;
    QPointer<QWidget> _content;
};

// The root application wraps what the router shows in this frame.
WindowFrame* withWindowTitleBar(state::Container& container, QWidget* content);

} // namespace ostrim
