// The mouse: hover and its bar, tool tips, presses, long presses, text selection and clicks.
#include "features/messages/presentation/message_list_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

#include <algorithm>

#include "core/network/web_address.h"
#include "core/platform/url_launcher.h"
#include "core/theme/tokens.h"
#include "features/messages/presentation/message_links.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/tween.h"

namespace ostrim {

using detail::MessageRow;
using detail::RowPart;

namespace {

bool isClickable(RowPart part)
{
    switch (part) {
    case RowPart::avatar:
    case RowPart::authorName:
    case RowPart::retry:
    case RowPart::dismiss:
    case RowPart::reaction:
    case RowPart::addReaction:
    case RowPart::actionEmoji:
    case RowPart::actionReply:
    case RowPart::actionMore:
        return true;
    default:
        return false;
    }
}

} // namespace

bool MessageListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = MessageRow::toolTip(_hoveredPart);
        // A link says where it goes, whatever its text says.
        const int i = rowAt(help->pos());
        if (const MessageRow* row = rowLayout(i); row && tip.isEmpty()) {
            const QString link = row->hitTest(help->pos() - QPoint(0, topOf(i)), false).link;
            if (!link.isEmpty()) {
                tip = detail::linkDestination(link);
            }
        }
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    case QEvent::Leave:
        setHovered(-1, RowPart::none);
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageListView::setHovered(int index, RowPart part)
{
    const QString id = index >= 0 ? rowId(index) : QString();
    if (id != _hoveredId) {
        _hoveredId = id;
        _hoverFade->jumpTo(0);
        if (Motion::of(this) == 0) {
            _hoverFade->jumpTo(1);
        } else {
            _hoverFade->animateTo(1);
        }
    }
    _hoveredPart = part;
    viewport()->update();
}

void MessageListView::hoverAt(QPoint pos)
{
    // The hover bar of the hovered row may reach above it.
    const int hovered = indexOf(_hoveredId);
    if (const MessageRow* row = rowLayout(hovered); row && row->showsActions()) {
        const int top = topOf(hovered);
        const int shift = std::max(0, -(top + row->actionsRect().top()));
        const detail::RowHit hit = row->hitTest(pos - QPoint(0, top + shift), true);
        if (hit.part == RowPart::actionEmoji || hit.part == RowPart::actionReply || hit.part == RowPart::actionMore) {
            setHovered(hovered, hit.part);
            viewport()->setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    const int i = rowAt(pos);
    RowPart part = RowPart::none;
    QString link;
    if (const MessageRow* row = rowLayout(i)) {
        const detail::RowHit hit = row->hitTest(pos - QPoint(0, topOf(i)), false);
        part = hit.part;
        link = hit.link;
    }
    setHovered(i, part);
    if (!link.isEmpty() || isClickable(part)) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else if (part == RowPart::body) {
        viewport()->setCursor(Qt::IBeamCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    hoverAt(pos);
    const int i = indexOf(_hoveredId);
    _pressedId = _hoveredId;
    _pressedPart = _hoveredPart;
    _pressedItem = -1;
    _pressedLink.clear();
    _longPressed = false;
    _pressGlobal = event->globalPosition().toPoint();
    if (i >= 0) {
        _currentId = rowId(i);
        _keyboardFocus = false;
    }
    if (const MessageRow* row = rowLayout(i)) {
        const int top = topOf(i);
        const bool action = _hoveredPart == RowPart::actionEmoji || _hoveredPart == RowPart::actionReply
                            || _hoveredPart == RowPart::actionMore;
        if (!action) {
            const detail::RowHit hit = row->hitTest(pos - QPoint(0, top), false);
            _pressedItem = hit.index;
            _pressedLink = hit.link;
            if (event->button() == Qt::LeftButton && hit.part == RowPart::body && hit.link.isEmpty() && row->body()) {
                const int at = row->body()->positionAt(hit.bodyPoint);
                _selection = {_pressedId, at, at, true};
                viewport()->update();
            } else if (event->button() == Qt::LeftButton) {
                _selection = {};
            }
        }
    }
    if (event->button() == Qt::RightButton && i >= 0) {
        // The author's picture and name answer with the user's menu (on release); the rest of
        // the row opens the message menu at once.
        if (_pressedPart != RowPart::avatar && _pressedPart != RowPart::authorName) {
            openMessageMenu(i, event->globalPosition().toPoint());
        }
    } else if (event->button() == Qt::LeftButton
               && (_pressedPart == RowPart::avatar || _pressedPart == RowPart::authorName)) {
        _longPress.start();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void MessageListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (_selection.dragging && (event->buttons() & Qt::LeftButton)) {
        const int i = indexOf(_selection.id);
        if (const MessageRow* row = rowLayout(i); row && row->body()) {
            const QPointF inBody = QPointF(pos - QPoint(0, topOf(i))) - row->bodyOrigin();
            _selection.cursor = row->body()->positionAt(inBody);
            viewport()->update();
        }
        return;
    }
    hoverAt(pos);
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    _longPress.stop();
    const QPoint pos = event->position().toPoint();
    const QString pressedId = _pressedId;
    const RowPart pressedPart = _pressedPart;
    const int pressedItem = _pressedItem;
    const QString pressedLink = _pressedLink;
    _pressedId.clear();
    _pressedPart = RowPart::none;
    if (_selection.dragging) {
        _selection.dragging = false;
        if (_selection.anchor == _selection.cursor) {
            _selection = {};
        }
    }
    if (_longPressed) {
        _longPressed = false;
        return;
    }
    hoverAt(pos);
    const int i = indexOf(_hoveredId);
    if (i < 0 || _hoveredId != pressedId || _hoveredPart != pressedPart) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (pressedPart == RowPart::avatar || pressedPart == RowPart::authorName) {
            openUserMenu(i, event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (!pressedLink.isEmpty()) {
        if (const MessageRow* row = rowLayout(i)) {
            if (row->hitTest(pos - QPoint(0, topOf(i)), false).link == pressedLink) {
                followLink(i, pressedLink);
            }
        }
        return;
    }
    if (pressedPart == RowPart::avatar || pressedPart == RowPart::authorName) {
        return; // a left click on the author does nothing; the long press opens the menu
    }
    activate(i, pressedPart, pressedItem, event->globalPosition().toPoint());
}

namespace {

QCoro::Task<> openAfterAsking(QPointer<MessageListView> view, state::Container* container, QString href, QString readAs)
{
    const QString destination = QUrl(href).host(QUrl::FullyEncoded);
    const bool open = co_await showConfirmDialog(
        view, QStringLiteral("Open this link?"),
        QStringLiteral("The link reads \u201c%1\u201d but goes to %2:\n%3").arg(readAs, destination, detail::linkDestination(href)),
        QStringLiteral("Open"));
    if (open && view) {
        openWebLink(*container, href);
    }
}

} // namespace

void MessageListView::followLink(int index, const QString& href)
{
    QString readAs;
    if (const MessageRow* row = rowLayout(index)) {
        for (const detail::RowItem& item : row->keyboardItems()) {
            if (item.part == RowPart::body && item.link == href && readAs.isEmpty()) {
                readAs = detail::misleadingHost(item.name, href);
            }
        }
    }
    if (readAs.isEmpty() || !isWebAddress(QUrl(href))) {
        openWebLink(_container, href);
        return;
    }
    openAfterAsking(this, &_container, href, readAs);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has acted already; a second action (a reaction toggled back) would undo it.
    event->accept();
}

QString MessageListView::selectedText() const
{
    const int i = indexOf(_selection.id);
    const MessageRow* row = rowLayout(i);
    if (!row || !row->body() || _selection.anchor == _selection.cursor) {
        return {};
    }
    return row->body()->textBetween(_selection.anchor, _selection.cursor);
}

} // namespace ostrim
