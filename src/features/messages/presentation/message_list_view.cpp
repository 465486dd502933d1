// The list's parts put together: what a change of the list, its grouping or its settings
// does to them, the order of a pass after a change or a scroll, and the widget's events.
#include "features/messages/presentation/message_list_view.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/messages/presentation/message_document.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

MessageListView::MessageListView(state::Container& container, QString channelId, QWidget* parent)
    : QAbstractScrollArea(parent), _container(container),
      _pictures(
          *this, [this](const QSet<QString>& urls) { picturesArrived(urls); },
          [this](const QSet<QUrl>& urls) { pictureSizesArrived(urls); }),
      _rows([this](const Message& m, bool grouped, int width) { return makeLayout(m, grouped, width); },
            [this](const Message& m, bool grouped) { return _layout.estimateHeight(m, grouped); }),
      _scroll(_rows, *viewport()), _layout(_rows, _scroll, *viewport(), _settings),
      _cards(container, _rows, _scroll, *viewport(), *this),
      _actions(container, std::move(channelId), _rows, _scroll, *this, *viewport()), _announcer(*this),
      _keyboard(_rows, _scroll, _cards, _actions, _announcer, *this),
      _pointer(_rows, _scroll, _actions, _keyboard, *this, *viewport()),
      _painter(_rows, _scroll, _pointer, _keyboard, _pictures, *viewport())
{
    // Before anything (a name set below) makes the toolkit build this view's interface.
    detail::installMessageListAccessibility();
    markRegion(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A stop of the Tab chain: the arrow keys then walk the rows.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Messages"));
    _ahead.setSingleShot(true);
    _ahead.setInterval(0);
    connect(&_ahead, &QTimer::timeout, this, &MessageListView::layOutAhead);
    _paced.setSingleShot(true);
    connect(&_paced, &QTimer::timeout, this, [this] {
        // A screen half laid out goes on; a new one starts a frame.
        if (!_layout.isLayingOutNewestScreen()) {
            _sinceNewest.start();
        }
        afterChange(true);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!_scroll.syncingBar()) {
            setOffset(verticalScrollBar()->maximum() - value);
        }
    });
}

MessageListView::~MessageListView()
{
    // While every part is still there: a card's destruction reaches the view's event handlers.
    _cards.clear();
}

detail::BodyStyle MessageListView::bodyStyle() const
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    detail::BodyStyle s;
    s.body = AppTypography::font(TextStyle::bodyMedium);
    s.mono = QFont(QStringLiteral("monospace"));
    s.mono.setStyleHint(QFont::Monospace);
    s.mono.setPixelSize(13);
    s.text = c.textPrimary;
    s.link = c.accent;
    s.codeBackground = c.surfaceHigh;
    s.quoteBackground = c.surfaceRaised;
    s.quoteBar = c.accent;
    s.tableBorder = c.border;
    s.tableHeader = c.surfaceHigh;
    s.maxImageWidth = _settings.imageEmbedWidth;
    s.embedImages = _settings.autoEmbedImages;
    return s;
}

std::unique_ptr<detail::MessageRow> MessageListView::makeLayout(const Message& m, bool grouped, int width)
{
    const QString id = m.id;
    auto made = std::make_unique<detail::MessageRow>(m, grouped, width, _settings, bodyStyle(), _pictures,
                                                     [this, id](int card, int) { return _cards.height(id, card); });
    if (detail::MessageDocument* body = made->body(); body && !body->imageAddresses().isEmpty()) {
        QPointer<MessageListView> self(this);
        body->onImageLoaded = [self, id] {
            QTimer::singleShot(0, self, [self, id] {
                if (self) {
                    self->_rows.forgetLayout(id);
                    self->afterChange();
                }
            });
        };
    }
    return made;
}

void MessageListView::setMessages(MessageList messages)
{
    const bool atBottom = isAtBottom();
    // The row at the viewport's bottom edge stays where it is.
    QString anchorId;
    int anchorDelta = 0;
    if (!atBottom) {
        const int offset = _scroll.offset();
        const auto [first, last] = _rows.rowsIn(offset, offset + 1);
        if (first <= last && first >= 0) {
            anchorId = _rows.id(first);
            anchorDelta = offset - _rows.bottom(first);
        }
    }
    const detail::MessageListRows::Replaced replaced = _rows.replace(std::move(messages));
    if (atBottom) {
        _scroll.place(0);
    } else if (const int anchor = indexOf(anchorId); anchor >= 0) {
        _scroll.place(_rows.bottom(anchor) + anchorDelta);
    }
    _pointer.keepSelectionWithin(_rows);
    const bool currentMoved = _keyboard.followRemoved(replaced.previous);
    afterChange();
    _announcer.rowsChanged(replaced.changed);
    if (currentMoved) {
        _announcer.currentRowChanged();
    }
}

void MessageListView::addNewest(const MessageList& newest)
{
    if (newest.isEmpty()) {
        return;
    }
    // At the bottom the screen shown stays what it was until the one with the new rows is
    // laid out.
    if (isAtBottom() && _scroll.shownNewestId().isEmpty() && !_rows.empty()) {
        _scroll.showScreenOf(_rows.id(0));
    }
    const int addedHeight = _rows.prepend(newest);
    _announcer.rowsAdded(newest);
    // What the user reads stays where it is; at the bottom the view follows the new rows.
    if (!isAtBottom()) {
        _scroll.place(_scroll.offset() + addedHeight);
    }
    // A burst hands over new rows every turn; laying out and painting the newest screenful
    // each time would take most of every turn for rows nobody sees before the next frame.
    const qint64 since = _sinceNewest.isValid() ? _sinceNewest.elapsed() : kFrameMs;
    if (since >= kFrameMs && !_paced.isActive()) {
        _sinceNewest.start();
        afterChange(true);
    } else {
        syncScrollBar();
        if (!_paced.isActive()) {
            _paced.start(int(std::max<qint64>(0, kFrameMs - since)));
        }
    }
}

void MessageListView::setGrouping(bool compact, qint64 windowMinutes)
{
    if (_rows.setGrouping(compact, windowMinutes)) {
        setMessages(_rows.messages());
    }
}

void MessageListView::setSettings(const detail::RowSettings& settings)
{
    if (settings == _settings) {
        return;
    }
    _settings = settings;
    invalidateLayouts();
}

void MessageListView::setOwnPicture(const OwnPicture& picture)
{
    if (_rows.setOwnPicture(picture)) {
        invalidateLayouts();
    }
}

void MessageListView::invalidateLayouts()
{
    // The messages are the same: only the rows near the viewport are measured again, each
    // keeping its old height until then (what is seen stays where it is).
    _rows.forgetLayouts();
    afterChange();
}

void MessageListView::afterChange(bool newestAdded)
{
    _paced.stop();
    if (newestAdded && isAtBottom() && !_rows.empty()) {
        if (!_layout.layOutNewestScreen()) {
            // The rest of the screen in the next turn; the one shown stays.
            syncScrollBar();
            _paced.start(0);
            return;
        }
    } else {
        _scroll.showScreenOf({});
        _layout.stopNewestScreen();
        _layout.prepareVisible();
    }
    _layout.dropFar(_pointer.selection().id);
    syncCards();
    syncScrollBar();
    viewport()->update();
    schedulePagingCheck();
    _announcer.rowsMoved();
    if (_scroll.shownNewestId().isEmpty()) {
        _announcer.tellAddedRows();
    }
    if (!_scroll.shownNewestId().isEmpty()) {
        // Newer rows came while this screen was laid out: theirs is next, a frame on.
        _paced.start(int(std::max<qint64>(0, kFrameMs - _sinceNewest.elapsed())));
    } else {
        _ahead.start();
    }
}

void MessageListView::syncCards()
{
    // Cards whose heights changed move the rows: the cards are placed again once the rows are
    // laid out with those heights (known now, so this ends).
    while (_cards.sync()) {
        _layout.prepareVisible();
    }
}

void MessageListView::syncScrollBar() { _scroll.syncBar(*verticalScrollBar()); }

void MessageListView::layOutAhead()
{
    if (!_layout.mayLayOutAhead() || !isVisible()) {
        return;
    }
    const detail::MessageListLayout::AheadTurn turn = _layout.layOutAhead();
    if (turn.more) {
        _ahead.start();
    }
    if (turn.moved) {
        syncScrollBar();
    }
}

void MessageListView::setOffset(int offset)
{
    const int before = _scroll.offset();
    _scroll.place(offset);
    _scroll.clamp();
    if (_scroll.offset() == before) {
        return;
    }
    // A screen shown from before rows came in at the bottom: the scroll goes from the newest
    // one, and none of what was painted can be shifted into place.
    const bool olderScreenShown = !_scroll.shownNewestId().isEmpty();
    _scroll.showScreenOf({});
    _layout.stopNewestScreen();
    _scroll.setDirection(_scroll.offset() > before ? 1 : -1);
    const std::vector<detail::MessageListScroll::Seen> seen = _scroll.seenAt(before);
    _layout.prepareVisible();
    _layout.dropFar(_pointer.selection().id);
    syncCards();
    syncScrollBar();
    // When every row that was on screen has just moved by the scroll (rows measured anew off
    // screen keep what is seen in place), the pixels already painted are shifted and only the
    // uncovered strip is painted; anything else, and the hover bar, which stays put at the top
    // edge, paints the whole view. Card widgets are placed by syncCards, so the shift leaves
    // children alone.
    const int dy = _scroll.offset() - before;
    if (_scroll.movedAsSeen(seen, dy) && !olderScreenShown && _pointer.hoveredId().isEmpty()
        && std::abs(dy) < viewport()->height()) {
        viewport()->scroll(0, dy, viewport()->rect());
    } else {
        viewport()->update();
    }
    schedulePagingCheck();
    _announcer.rowsMoved();
    _ahead.start();
}

void MessageListView::scrollToBottom() { setOffset(0); }

void MessageListView::scrollByPixels(int dy) { setOffset(_scroll.offset() + dy); }

void MessageListView::scrollRowIntoView(int index)
{
    // On the newest row the list rests at the bottom, where it follows new messages.
    if (index == 0) {
        scrollToBottom();
        return;
    }
    // Heights settle once rows near the viewport are laid out: a second pass corrects the first.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r = rowRect(index);
        const int vh = viewport()->height();
        if (r.top() < 0 || r.height() > vh) {
            scrollByPixels(-r.top());
        } else if (r.bottom() >= vh) {
            scrollByPixels(vh - 1 - r.bottom());
        } else {
            return;
        }
    }
}

void MessageListView::schedulePagingCheck()
{
    if (_pagingQueued) {
        return;
    }
    _pagingQueued = true;
    QTimer::singleShot(0, this, [this] {
        _pagingQueued = false;
        if (_rows.messages().isEmpty()) {
            return;
        }
        if (!canScroll() || _scroll.toOldestEnd() <= kPagingThreshold) {
            Q_EMIT nearOldestEnd();
        }
    });
}

void MessageListView::picturesArrived(const QSet<QString>& arrived)
{
    auto shows = [&arrived](const Message& m) {
        if (m.authorAvatarUrl && arrived.contains(*m.authorAvatarUrl)) {
            return true;
        }
        if (m.replyTo && m.replyTo->authorAvatarUrl && arrived.contains(*m.replyTo->authorAvatarUrl)) {
            return true;
        }
        return std::any_of(m.attachments.cbegin(), m.attachments.cend(),
                           [&arrived](const Attachment& a) { return arrived.contains(a.url); });
    };
    // Only the rows on screen that show one of them; the others draw it when they come.
    for (auto [first, last] = visibleRows(); first <= last && first >= 0; ++first) {
        if (shows(_rows.messages().at(first))) {
            viewport()->update(rowRect(first));
        }
    }
}

void MessageListView::pictureSizesArrived(const QSet<QUrl>& sized)
{
    // Only rows whose height waited for one of these change; the others keep their layouts
    // (laying a row out again costs its whole text layout on this thread). Addresses are
    // compared as the loader keys them: it tells the view once per picture, with the
    // address as the first row that asked wrote it.
    const bool dropped = _rows.forgetLayoutsIf([&](const QString&, const detail::MessageRow& row) {
        const Message& m = row.message();
        return std::any_of(m.attachments.cbegin(), m.attachments.cend(), [&](const Attachment& a) {
            return detail::needsNaturalSize(a, _settings) && sized.contains(QUrl(a.url));
        });
    });
    if (dropped) {
        afterChange();
    }
}

void MessageListView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    _painter.paint(p, event->rect());
}

void MessageListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    afterChange();
}

void MessageListView::scrollContentsBy(int, int)
{
    // The offset follows the scroll bar (see the constructor); rows are painted, not moved.
}

bool MessageListView::viewportEvent(QEvent* event)
{
    if (_pointer.viewportEvent(event)) {
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    _pointer.press(event);
    QAbstractScrollArea::mousePressEvent(event);
}

void MessageListView::mouseMoveEvent(QMouseEvent* event) { _pointer.move(event); }

void MessageListView::mouseReleaseEvent(QMouseEvent* event) { _pointer.release(event); }

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has acted already; a second action (a reaction toggled back) would undo it.
    event->accept();
}

void MessageListView::keyPressEvent(QKeyEvent* event)
{
    if (!_keyboard.keyPress(event)) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void MessageListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    _keyboard.focusIn(event);
}

void MessageListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void MessageListView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (detail::isThemeChange(event)) {
        invalidateLayouts();
    }
}

bool MessageListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        QTimer::singleShot(0, this, [self = QPointer<MessageListView>(this)] {
            if (self) {
                self->syncCards();
                self->viewport()->update();
            }
        });
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace ostrim
