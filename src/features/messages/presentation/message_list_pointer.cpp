/*
 * Turns mouse events on the viewport into hover state, a text selection and row actions. hoverAt()
 * finds the row and part under the mouse, press() records them, and release() acts only if it
 * finds the same row and part again. The list can change between two events, so rows are
 * remembered by id and their index is looked up anew at each use. A drag in a body or a long press
 * takes over from the ordinary click.
 */
#include "features/messages/presentation/message_list_pointer.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

#include "core/theme/tokens.h"
#include "features/messages/presentation/message_links.h"
#include "features/messages/presentation/message_list_actions.h"
#include "features/messages/presentation/message_list_keyboard.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {

constexpr int kLongPressMs = 600;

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

MessageListPointer::MessageListPointer(const MessageListRows& rows, const MessageListScroll& scroll,
                                       MessageRowActions& actions, MessageListKeyboard& keyboard, QWidget& view,
                                       QWidget& viewport)
    : _rows(rows), _scroll(scroll), _actions(actions), _keyboard(keyboard), _view(view), _viewport(viewport),
      _hoverFade(new Tween(&viewport, 0, 80))
{
    _longPress.setSingleShot(true);
    _longPress.setInterval(kLongPressMs);
    // Runs 600 ms after a left press on the author, unless release() stopped it. The row may have
    // gone by then, and its index is then negative. The flag is set before the menu opens, so that
    // the release that follows is already known to be spent.
    QObject::connect(&_longPress, &QTimer::timeout, &_view, [this] {
        const int i = _rows.indexOf(_pressedId);
        if (i >= 0 && (_pressedPart == RowPart::avatar || _pressedPart == RowPart::authorName)) {
            _longPressed = true;
            _actions.openUserMenu(i, _pressGlobal);
        }
    });
}

qreal MessageListPointer::hoverShown() const { return _hoverFade->value(); }

bool MessageListPointer::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = MessageRow::toolTip(_hoveredPart);
        // A link says where it goes, whatever its text says.
        const int i = _scroll.rowAt(help->pos());
        // The part's own tip goes first; a link is looked for only when there is none.
        if (const MessageRow* row = _rows.layout(i); row && tip.isEmpty()) {
            const QString link = row->hitTest(help->pos() - QPoint(0, _scroll.topOf(i)), false).link;
            if (!link.isEmpty()) {
                tip = linkDestination(link);
            }
        }
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), &_viewport);
        } else {
            QToolTip::hideText();
        }
        // Answered even when there was nothing to show; other events, Leave among them, return
        // false and go on to their usual handling.
        return true;
    }
    case QEvent::Leave:
        setHovered(-1, RowPart::none);
        break;
    default:
        break;
    }
    return false;
}

void MessageListPointer::setHovered(int index, RowPart part)
{
    const QString id = index >= 0 ? _rows.id(index) : QString();
    // The fade starts over only when the row changes. Moving between parts of one row leaves the
    // bar as it is, where a restart would make it flicker.
    if (id != _hoveredId) {
        _hoveredId = id;
        _hoverFade->jumpTo(0);
        if (Motion::of(&_view) == 0) {
            _hoverFade->jumpTo(1);
        } else {
            _hoverFade->animateTo(1);
        }
    }
    _hoveredPart = part;
    _viewport.update();
}

void MessageListPointer::hoverAt(QPoint pos)
{
    // The hover bar of the hovered row may reach above it.
    const int hovered = _rows.indexOf(_hoveredId);
    // The bar is tried before the row under the mouse, because it can lie over the row above:
    // looking up the row first would move the hover there and take the bar away just as the mouse
    // reaches it. Only the three action parts count here, anything else falls through to the plain
    // lookup.
    if (const MessageRow* row = _rows.layout(hovered); row && row->showsActions()) {
        const int top = _scroll.topOf(hovered);
        const int shift = std::max(0, -(top + row->actionsRect().top()));
        const RowHit hit = row->hitTest(pos - QPoint(0, top + shift), true);
        if (hit.part == RowPart::actionEmoji || hit.part == RowPart::actionReply || hit.part == RowPart::actionMore) {
            setHovered(hovered, hit.part);
            _viewport.setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    const int i = _scroll.rowAt(pos);
    RowPart part = RowPart::none;
    QString link;
    // A row without a layout is still hovered, but with no part and no link; off the rows,
    // layout() gives null too.
    if (const MessageRow* row = _rows.layout(i)) {
        const RowHit hit = row->hitTest(pos - QPoint(0, _scroll.topOf(i)), false);
        part = hit.part;
        link = hit.link;
    }
    setHovered(i, part);
    // Links are tested before the body, as a link inside the text should show the hand and not the
    // text cursor.
    if (!link.isEmpty() || isClickable(part)) {
        _viewport.setCursor(Qt::PointingHandCursor);
    } else if (part == RowPart::body) {
        _viewport.setCursor(Qt::IBeamCursor);
    } else {
        _viewport.setCursor(Qt::ArrowCursor);
    }
}

void MessageListPointer::press(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The hover is brought up to date first, because the rows may have moved under a still mouse
    // since the last event.
    hoverAt(pos);
    const int i = _rows.indexOf(_hoveredId);
    _pressedId = _hoveredId;
    _pressedPart = _hoveredPart;
    _pressedItem = -1;
    _pressedLink.clear();
    _longPressed = false;
    _pressGlobal = event->globalPosition().toPoint();
    if (i >= 0) {
        _keyboard.pointedAt(_rows.id(i));
    }
    if (const MessageRow* row = _rows.layout(i)) {
        const int top = _scroll.topOf(i);
        const bool action = _hoveredPart == RowPart::actionEmoji || _hoveredPart == RowPart::actionReply
                            || _hoveredPart == RowPart::actionMore;
        // A press on the action bar keeps the selection and records no item or link, since the bar
        // can cover another row's content.
        if (!action) {
            const RowHit hit = row->hitTest(pos - QPoint(0, top), false);
            _pressedItem = hit.index;
            _pressedLink = hit.link;
            if (event->button() == Qt::LeftButton && hit.part == RowPart::body && hit.link.isEmpty() && row->body()) {
                // Anchor and cursor start at the same place, say 12 and 12, which counts as no
                // selection until a drag parts them. There is one selection for the whole list, so
                // this replaces one in another row.
                const int at = row->body()->positionAt(hit.bodyPoint);
                _selection = {_pressedId, at, at, true};
                _viewport.update();
            } else if (event->button() == Qt::LeftButton) {
                // Only a left press clears the selection; a right press leaves it for the message
                // menu that opens below.
                _selection = {};
            }
        }
    }
    if (event->button() == Qt::RightButton && i >= 0) {
        // The author's picture and name answer with the user's menu (on release); the rest of
        // the row opens the message menu at once.
        if (_pressedPart != RowPart::avatar && _pressedPart != RowPart::authorName) {
            _actions.openMessageMenu(i, event->globalPosition().toPoint());
        }
    } else if (event->button() == Qt::LeftButton
               && (_pressedPart == RowPart::avatar || _pressedPart == RowPart::authorName)) {
        _longPress.start();
    }
}

void MessageListPointer::move(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // While text is dragged the hover stays frozen, and the selection stays in the row it began
    // in, wherever the mouse goes.
    if (_selection.dragging && (event->buttons() & Qt::LeftButton)) {
        const int i = _rows.indexOf(_selection.id);
        if (const MessageRow* row = _rows.layout(i); row && row->body()) {
            // From viewport to row to body: a mouse at y 200, with the row's top at 150 and the
            // body 20 down in it, is at 30 in the body. The cursor may end up before the anchor.
            const QPointF inBody = QPointF(pos - QPoint(0, _scroll.topOf(i))) - row->bodyOrigin();
            _selection.cursor = row->body()->positionAt(inBody);
            _viewport.update();
        }
        return;
    }
    hoverAt(pos);
}

void MessageListPointer::release(QMouseEvent* event)
{
    _longPress.stop();
    const QPoint pos = event->position().toPoint();
    // The press is copied and cleared before anything runs, so the early returns below leave no
    // old press behind.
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
    // The long press has already opened the user's menu; going on would treat the same press as a
    // click too.
    if (_longPressed) {
        _longPressed = false;
        return;
    }
    hoverAt(pos);
    const int i = _rows.indexOf(_hoveredId);
    if (i < 0 || _hoveredId != pressedId || _hoveredPart != pressedPart) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (pressedPart == RowPart::avatar || pressedPart == RowPart::authorName) {
            _actions.openUserMenu(i, event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (!pressedLink.isEmpty()) {
        if (const MessageRow* row = _rows.layout(i)) {
            // One body can hold several links, so the same part is not enough: the release must be
            // on the link that was pressed. A missed link runs nothing else.
            if (row->hitTest(pos - QPoint(0, _scroll.topOf(i)), false).link == pressedLink) {
                _actions.followLink(i, pressedLink);
            }
        }
        return;
    }
    if (pressedPart == RowPart::avatar || pressedPart == RowPart::authorName) {
        return; // a left click on the author does nothing; the long press opens the menu
    }
    _actions.activate(i, pressedPart, pressedItem, event->globalPosition().toPoint());
}

QString MessageListPointer::selectedText() const
{
    const MessageRow* row = _rows.layout(_rows.indexOf(_selection.id));
    // The text is read from the row's layout, so a selected row that is not laid out gives an
    // empty string.
    if (!row || !row->body() || _selection.anchor == _selection.cursor) {
        return {};
    }
    return row->body()->textBetween(_selection.anchor, _selection.cursor);
}

void MessageListPointer::keepSelectionWithin(const MessageListRows& rows)
{
    // Tested by id, so a row that only changed its place keeps its selection.
    if (!_selection.id.isEmpty() && !rows.contains(_selection.id)) {
        _selection = {};
    }
}

} // namespace ostrim::detail
