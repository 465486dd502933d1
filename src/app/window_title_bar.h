#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "core/state/container.h"
#include "core/theme/halvo_colors.h"

class QTimer;
class QVBoxLayout;

namespace ostrim {

class Router;
class WindowFollower;

namespace detail {
class TitleBar;
}

// The window's own frame: the 36 px title bar above whatever the router shows. It sits
// above the router's navigator, so it is the same on every screen and stays usable while
// a dialog is open below it.
class WindowFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleBarHeight = 36;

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

namespace detail {

// The server and place crumbs, as narrow as their text and never wider than 360 px; a
// crumb that does not fit is cut with an ellipsis.
class Breadcrumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;
    explicit Breadcrumb(QWidget* parent = nullptr);

    const QStringList& crumbs() const { return _crumbs; }
    void setCrumbs(const QStringList& crumbs);
    // The width each crumb is drawn at within `available` (the long ones share what the
    // short ones leave).
    QList<int> crumbWidths(int available) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> naturalWidths() const;
    int separatorWidth() const;

    QStringList _crumbs;
};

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

// Minimise, maximise or restore, close: 46 × 36 with a 16 px glyph, the label as a
// tooltip after the pointer rests 600 ms.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    using ColorSlot = QColor HalvoColors::*;
    CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                  QWidget* parent = nullptr);

    QString icon() const { return _icon; }
    QString label() const { return _label; }
    void setIcon(const QString& icon, const QString& label);
    bool hovered() const { return _hovered; }
    QSize sizeHint() const override { return QSize(46, 36); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _icon;
    QString _label;
    ColorSlot _hoverBackground;
    ColorSlot _hoverIcon;
    bool _hovered = false;
    QTimer* _tooltip;
};

// "Search or jump to" with its Ctrl K caps: a click opens the command palette.
class SearchAffordance : public QAbstractButton {
    Q_OBJECT
public:
    explicit SearchAffordance(QWidget* parent = nullptr);
    bool hovered() const { return _hovered; }
    QSize sizeHint() const override { return QSize(260, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
};

class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(state::Container& container, QWidget* parent = nullptr);
    ~TitleBar() override;

    bool maximized() const { return _maximized; }
    Breadcrumb* breadcrumb() const { return _breadcrumb; }
    DragArea* dragArea() const { return _drag; }
    SearchAffordance* search() const { return _search; }
    CaptionButton* minimizeButton() const { return _minimize; }
    CaptionButton* maximizeButton() const { return _maximize; }
    CaptionButton* closeButton() const { return _close; }

    void _toggleMaximize();
    // The search box's action: the palette in the root navigator's context, when it has one.
    void _open();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWindow(QWidget* window);
    void setMaximized(bool maximized);
    void followRouter();
    void watchSelection();
    void refreshBreadcrumb();

    state::Container& _container;
    Breadcrumb* _breadcrumb;
    DragArea* _drag;
    SearchAffordance* _search;
    CaptionButton* _minimize;
    CaptionButton* _maximize;
    CaptionButton* _close;
    WindowFollower* _window;
    bool _maximized = false;

    state::Watch _routerWatch;
    state::Watch _selectionWatch;
    state::Watch _serversWatch;
    state::Watch _channelsWatch;
    QPointer<Router> _router;
    QMetaObject::Connection _locationConnection;
};

} // namespace detail

} // namespace ostrim
