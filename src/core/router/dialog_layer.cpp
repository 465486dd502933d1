#include "core/router/dialog_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/router/dialog_host.h"
#include "core/router/focus_region.h"
#include "core/router/input_source.h"
#include "core/router/scrim.h"

namespace ostrim::detail {

namespace {
// Room kept free between a dialog and the edges of its area.
constexpr int kEdgeMargin = 16;
} // namespace

DialogLayer::DialogLayer(DialogHost* host, DialogRoute* route, QWidget* content)
    : QWidget(host), _host(host), _route(route), _content(content)
{
    setObjectName(QStringLiteral("ostrimDialogLayer"));
    setFocusPolicy(Qt::StrongFocus);
    // What leaves inside the dialog hands the focus on inside it; the dialog closing gives it
    // back where it was before.
    markFocusRegion(this);
    setAttribute(Qt::WA_NoMousePropagation);
    // A click on the scrim closes the dialog; Escape does so from the keyboard.
    setProperty("ostrimPointerOnly", true);
    // Focus at the moment of opening: inside the dialog below for a stacked one.
    _previousFocus = host->window()->focusWidget();
    // Reparenting forgets which field the content focused before it was opened.
    _wantedFocus = content->focusWidget();
    content->setParent(this);
    content->installEventFilter(this);
    connect(content, &QObject::destroyed, this, [this] {
        if (_route) {
            _route->close();
        }
    });
    setGeometry(host->rect());
}

DialogLayer::~DialogLayer()
{
    // The content goes with this layer's children, after this body: neither its destroyed()
    // nor its last events may call back into a layer that is no longer one.
    if (_content) {
        _content->removeEventFilter(this);
        disconnect(_content, &QObject::destroyed, this, nullptr);
    }
    // The area went away under an open dialog: that is a dismissal.
    if (_route && _route->isOpen()) {
        _route->_open = false;
        Q_EMIT _route->finished(QVariant());
        _route->deleteLater();
    }
}

void DialogLayer::teardown()
{
    if (_tornDown) {
        return;
    }
    _tornDown = true;
    if (_content) {
        _content->removeEventFilter(this);
        disconnect(_content, &QObject::destroyed, this, nullptr);
    }
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus()
                          || isAncestorOf(window()->focusWidget()) || window()->focusWidget() == this;
    // The focus goes back before anything hides: a focus widget that hides passes the focus
    // on along the chain, through controls that have nothing to do with the dialog.
    if (_host) {
        _host->_layers.removeIf([this](const QPointer<DialogLayer>& l) { return !l || l == this; });
    }
    if (hadFocus) {
        if (_previousFocus && !isAncestorOf(_previousFocus) && _previousFocus->isVisible()) {
            _previousFocus->setFocus(Qt::OtherFocusReason);
        } else if (_host && _host->topRoute() && _host->topRoute()->_layer) {
            _host->topRoute()->_layer->focusFirst();
        }
    }
    hide();
    if (_host) {
        _host->layerGone(this);
    }
    deleteLater();
}

QList<QWidget*> DialogLayer::tabChain() const
{
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(const_cast<DialogLayer*>(this))
            && w->isEnabled() && !w->focusProxy()) {
            chain.append(w);
        }
    }
    return chain;
}

void DialogLayer::focusFirst()
{
    // A field the content asked for (setFocus before opening) wins over the first in order.
    if (QWidget* wanted = _wantedFocus.data();
        wanted && _content && _content->isAncestorOf(wanted) && wanted->isVisibleTo(this) && wanted->isEnabled()
        && wanted->focusPolicy() != Qt::NoFocus) {
        wanted->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The first control shows its ring only when a key opened the dialog: after a click the
    // user is not steering by the keyboard, and a ring there would look like a selection.
    const Qt::FocusReason reason = lastInputWasKeyboard() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (_content && (_content->focusPolicy() != Qt::NoFocus || _content->focusProxy())) {
        _content->setFocus(reason);
        return;
    }
    const QList<QWidget*> chain = tabChain();
    if (!chain.isEmpty()) {
        chain.first()->setFocus(reason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

bool DialogLayer::focusNextPrevChild(bool next)
{
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    QWidget* current = QApplication::focusWidget();
    if (!current) {
        current = window()->focusWidget();
    }
    // A focus proxy's owner stands for it in the chain.
    qsizetype at = -1;
    for (QWidget* w = current; w && at < 0 && w != this; w = w->parentWidget()) {
        at = chain.indexOf(w);
    }
    qsizetype to;
    if (at < 0) {
        to = next ? 0 : chain.size() - 1;
    } else {
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DialogLayer::layoutContent()
{
    if (!_content) {
        return;
    }
    const QRect room = rect().adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin);
    QSize size = _content->sizeHint().expandedTo(_content->minimumSizeHint());
    if (!size.isValid()) {
        size = _content->size();
    }
    size = size.expandedTo(_content->minimumSize()).boundedTo(_content->maximumSize());
    // Too big for the area: shrink to it, never below the content's own minimum.
    size = size.boundedTo(room.size()).expandedTo(_content->minimumSize());
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(rect().center());
    if (_route && _route->options().verticalAlignment != 0) {
        const double a = std::clamp(_route->options().verticalAlignment, -1.0, 1.0);
        geometry.moveTop(room.top() + int(std::lround((room.height() - size.height()) * (a + 1) / 2)));
    }
    if (_route && _route->options().keepsTop) {
        if (room != _placedRoom) {
            _placedRoom = room;
            _placedTop = geometry.top();
        } else {
            geometry.moveTop(std::max(room.top(), std::min(_placedTop, room.bottom() + 1 - size.height())));
        }
    }
    _content->setGeometry(geometry);
}

bool DialogLayer::onScrim(const QPoint& pos) const
{
    return !_content || !_content->geometry().contains(pos);
}

void DialogLayer::dismiss()
{
    if (_route) {
        _route->dismiss();
    }
}

void DialogLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), scrimColor(this));
}

void DialogLayer::resizeEvent(QResizeEvent*) { layoutContent(); }

void DialogLayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Taken even when the dialog refuses it, so no screen below reacts to it.
        event->accept();
        if (_route && _route->options().escapeDismisses) {
            dismiss();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void DialogLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    _pressedOnScrim = event->button() == Qt::LeftButton && onScrim(event->position().toPoint());
}

void DialogLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool click = _pressedOnScrim && event->button() == Qt::LeftButton && onScrim(event->position().toPoint());
    _pressedOnScrim = false;
    if (click && _route && _route->options().barrierDismissible) {
        dismiss();
    }
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _content && event->type() == QEvent::LayoutRequest) {
        layoutContent();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrim::detail
