// The list's messages and rows: what it is given, which rows it keeps and what a change of
// the list, its grouping or its settings does to them.
#include "features/messages/presentation/message_list_view.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QPointer>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/messages/message_format.h"
#include "features/messages/presentation/message_list_accessible.h"
#include "features/messages/presentation/message_list_pictures.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim {

using detail::RowPart;

namespace {

constexpr int kLongPressMs = 600;

} // namespace

MessageListView::MessageListView(state::Container& container, QString channelId, QWidget* parent)
    : QAbstractScrollArea(parent),
      _container(container),
      _channelId(std::move(channelId)),
      _pictures(std::make_unique<Pictures>(this)),
      _hoverFade(new detail::Tween(viewport(), 0, 80))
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
    _longPress.setSingleShot(true);
    _longPress.setInterval(kLongPressMs);
    connect(&_longPress, &QTimer::timeout, this, [this] {
        const int i = indexOf(_pressedId);
        if (i >= 0 && (_pressedPart == RowPart::avatar || _pressedPart == RowPart::authorName)) {
            _longPressed = true;
            openUserMenu(i, _pressGlobal);
        }
    });
    _ahead.setSingleShot(true);
    _ahead.setInterval(0);
    connect(&_ahead, &QTimer::timeout, this, &MessageListView::layOutAhead);
    _paced.setSingleShot(true);
    connect(&_paced, &QTimer::timeout, this, [this] {
        // A screen half laid out goes on; a new one starts a frame.
        if (_layingOutNewestId.isEmpty()) {
            _sinceNewest.start();
        }
        afterChange(true);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!_syncingBar) {
            setOffset(verticalScrollBar()->maximum() - value);
        }
    });
    recomputeBottoms();
}

MessageListView::~MessageListView()
{
    for (const QPointer<QWidget>& w : std::as_const(_cardWidgets)) {
        delete w.data();
    }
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

bool MessageListView::isGroupedRow(int index) const
{
    return index >= 0 && index < int(_rows.size()) && _rows[size_t(index)].grouped;
}

QStringList MessageListView::rebuildRows(const MessageList& previous, std::vector<Row> previousRows)
{
    QStringList changed;
    QHash<QString, int> before;
    before.reserve(previous.size());
    for (int j = 0; j < int(previous.size()); ++j) {
        before.insert(previous.at(j).id, j);
    }
    _rows.clear();
    _rows.reserve(size_t(_messages.size()));
    _indexById.clear();
    _indexById.reserve(_messages.size());
    for (int i = 0; i < int(_messages.size()); ++i) {
        const Message& m = _messages.at(i);
        const bool grouped = isGroupedAt(_messages, i, _compact, _windowMinutes);
        const int j = before.value(m.id, -1);
        Row row{0, false, grouped};
        if (j >= 0 && previousRows[size_t(j)].grouped == grouped && previous.at(j) == m) {
            row = previousRows[size_t(j)];
        } else {
            // A changed row keeps its old height until it is laid out again, so nothing jumps
            // more than the change itself.
            row.height = j >= 0 ? previousRows[size_t(j)].height : estimateHeight(m, grouped);
            if (j >= 0 && !(previous.at(j) == m)) {
                changed << m.id;
            }
        }
        _rows.push_back(row);
        _indexById.insert(m.id, int(_messages.size()) - 1 - i);
    }
    return changed;
}

void MessageListView::setMessages(MessageList messages)
{
    const bool atBottom = isAtBottom();
    // The row at the viewport's bottom edge stays where it is.
    QString anchorId;
    int anchorDelta = 0;
    if (!atBottom) {
        const auto [first, last] = rowsIn(_offset, _offset + 1);
        if (first <= last && first >= 0) {
            anchorId = rowId(first);
            anchorDelta = _offset - _bottoms[size_t(first)];
        }
    }
    const MessageList previous = std::move(_messages);
    std::vector<Row> previousRows = std::move(_rows);
    _messages = std::move(messages);
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        showOwnPicture(i);
    }
    const QStringList changed = rebuildRows(previous, std::move(previousRows));
    recomputeBottoms();
    if (atBottom) {
        _offset = 0;
    } else if (const int anchor = indexOf(anchorId); anchor >= 0) {
        _offset = _bottoms[size_t(anchor)] + anchorDelta;
    }
    if (!_selection.id.isEmpty() && !_indexById.contains(_selection.id)) {
        _selection = {};
    }
    if (!_currentId.isEmpty() && !_indexById.contains(_currentId)) {
        // The keyboard's row went (deleted): the row that takes its place, the older one below
        // it sliding down (the newest when it was the oldest), is current, so the ring and Up
        // go on from there.
        int was = -1;
        for (int j = 0; j < int(previous.size()) && was < 0; ++j) {
            if (previous.at(j).id == _currentId) {
                was = j;
            }
        }
        _currentId.clear();
        _currentItem = -1;
        if (was >= 0 && !_messages.isEmpty()) {
            _currentId = rowId(std::min(was, int(_messages.size()) - 1));
            afterChange();
            detail::announceChangedRows(this, changed);
            detail::announceCurrentRow(this);
            return;
        }
    }
    afterChange();
    detail::announceChangedRows(this, changed);
}

void MessageListView::addNewest(const MessageList& newest)
{
    if (newest.isEmpty()) {
        return;
    }
    const int added = int(newest.size());
    // At the bottom the screen shown stays what it was until the one with the new rows is
    // laid out.
    if (isAtBottom() && _shownNewestId.isEmpty() && !_messages.isEmpty()) {
        _shownNewestId = _messages.at(0).id;
    }
    _messages.prepend(newest);
    for (int i = 0; i < added; ++i) {
        showOwnPicture(i);
    }
    for (const Message& m : newest) {
        _untoldIds << m.id;
    }
    // The older rows keep their layout, grouping (it looks only at the older neighbour) and
    // place from the oldest end; only the new rows are measured.
    std::vector<Row> fresh;
    fresh.reserve(size_t(added));
    int addedHeight = 0;
    for (int i = 0; i < added; ++i) {
        const Message& m = _messages.at(i);
        const bool grouped = isGroupedAt(_messages, i, _compact, _windowMinutes);
        fresh.push_back(Row{estimateHeight(m, grouped), false, grouped});
        addedHeight += fresh.back().height;
        // An id listed twice is known by its oldest row, as in rebuildRows.
        if (!_indexById.contains(m.id)) {
            _indexById.insert(m.id, int(_messages.size()) - 1 - i);
        }
    }
    _rows.insert(_rows.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    _bottoms.insert(_bottoms.begin() + 1, size_t(added), 0);
    for (size_t i = 1; i < _bottoms.size(); ++i) {
        _bottoms[i] = i <= size_t(added) ? _bottoms[i - 1] + _rows[i - 1].height : _bottoms[i] + addedHeight;
    }
    // What the user reads stays where it is; at the bottom the view follows the new rows.
    if (!isAtBottom()) {
        _offset += addedHeight;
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
    if (compact == _compact && windowMinutes == _windowMinutes) {
        return;
    }
    _compact = compact;
    _windowMinutes = windowMinutes;
    setMessages(_messages);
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
    if (picture == _ownPicture) {
        return;
    }
    _ownPicture = picture;
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        showOwnPicture(i);
    }
    invalidateLayouts();
}

void MessageListView::showOwnPicture(qsizetype index)
{
    if (!_ownPicture.userId) {
        return;
    }
    const Message& shown = _messages.at(index);
    const bool own = shown.authorId == *_ownPicture.userId && shown.authorAvatarUrl != _ownPicture.avatarUrl;
    const bool ownReply = shown.replyTo && shown.replyTo->authorId == *_ownPicture.userId
                          && shown.replyTo->authorAvatarUrl != _ownPicture.avatarUrl;
    if (!own && !ownReply) {
        return;
    }
    // The records are shared with the holder: the changed one is a copy.
    Message changed = shown;
    if (own) {
        changed.authorAvatarUrl = _ownPicture.avatarUrl;
    }
    if (ownReply) {
        auto replied = std::make_shared<Message>(*changed.replyTo);
        replied->authorAvatarUrl = _ownPicture.avatarUrl;
        changed.replyTo = std::move(replied);
    }
    _messages.replace(index, std::move(changed));
}

void MessageListView::invalidateLayouts()
{
    _layouts.clear();
    for (Row& r : _rows) {
        r.measured = false;
    }
    // The messages are the same: only the rows near the viewport are measured again, each
    // keeping its old height until then (what is seen stays where it is).
    afterChange();
}

void MessageListView::invalidateRow(const QString& id) { _layouts.erase(id); }

void MessageListView::afterChange(bool newestAdded)
{
    _paced.stop();
    if (newestAdded && isAtBottom() && !_rows.empty()) {
        if (!layOutNewestScreen()) {
            // The rest of the screen in the next turn; the one shown stays.
            syncScrollBar();
            _paced.start(0);
            return;
        }
    } else {
        _shownNewestId.clear();
        _layingOutNewestId.clear();
        prepareVisible();
    }
    dropFarLayouts();
    syncCards();
    syncScrollBar();
    viewport()->update();
    schedulePagingCheck();
    announceRows();
    if (_shownNewestId.isEmpty() && !_untoldIds.isEmpty()) {
        detail::announceNewRows(this, std::exchange(_untoldIds, {}));
    }
    if (!_shownNewestId.isEmpty()) {
        // Newer rows came while this screen was laid out: theirs is next, a frame on.
        _paced.start(int(std::max<qint64>(0, kFrameMs - _sinceNewest.elapsed())));
    } else {
        _ahead.start();
    }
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
