#include "features/messages/presentation/message_list_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <QToolTip>

#include "core/platform/image_loader.h"
#include "core/platform/url_launcher.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/tokens.h"
#include "features/messages/message_format.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_cards.h"
#include "features/messages/presentation/message_list_accessible.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_style.h"
#include "shared/widgets/user_context_menu.h"

namespace ostrim {

using detail::MessageRow;
using detail::RowPart;

namespace {

constexpr int kEstimatedCardHeight = 120;
constexpr int kLongPressMs = 600;

QString cardKey(const QString& messageId, int card) { return messageId + QLatin1Char('/') + QString::number(card); }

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

// The pictures of the rows, through the shared loader: decoded and scaled off the UI thread
// to the boxes they fill. An arrival repaints only the rows that show it; a size learnt for
// an image the message gave none lays the rows out again (what is seen stays where it is).
class MessageListView::Pictures : public detail::RowPictures {
public:
    explicit Pictures(MessageListView* view) : _view(view) {}

    QPixmap picture(const QString& url, QSize size, bool round, qreal cornerRadius) override
    {
        PictureSpec spec;
        spec.url = QUrl(url);
        spec.size = size;
        spec.devicePixelRatio = _view->devicePixelRatioF();
        spec.circle = round;
        spec.cornerRadius = cornerRadius;
        QPointer<MessageListView> view(_view);
        return ImageLoader::shared().picture(spec, _view, [view, url] {
            if (view) {
                view->pictureArrived(url);
            }
        });
    }

    std::optional<QSize> naturalSize(const QString& url) override
    {
        QPointer<MessageListView> view(_view);
        return ImageLoader::shared().naturalSize(QUrl(url), _view, [view] {
            if (view) {
                view->picturesArrived();
            }
        });
    }

private:
    MessageListView* _view;
};

MessageListView::MessageListView(state::Container& container, QString channelId, QWidget* parent)
    : QAbstractScrollArea(parent),
      _container(container),
      _channelId(std::move(channelId)),
      _pictures(std::make_unique<Pictures>(this)),
      _hoverFade(new detail::Tween(viewport(), 0, 80))
{
    // Before anything (a name set below) makes the toolkit build this view's interface.
    detail::installMessageListAccessibility();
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
        const int i = int(_indexById.value(_pressedId, -1));
        if (i >= 0 && (_pressedPart == RowPart::avatar || _pressedPart == RowPart::authorName)) {
            _longPressed = true;
            openUserMenu(i, _pressGlobal);
        }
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
    s.maxImageWidth = _settings.imageEmbedWidth;
    return s;
}

// ---- rows and heights ----

bool MessageListView::isGroupedRow(int index) const
{
    return index >= 0 && index < int(_rows.size()) && _rows[size_t(index)].grouped;
}

int MessageListView::estimateHeight(const Message& m, bool grouped) const
{
    const int cw = detail::contentWidthFor(std::max(200, viewport()->width()));
    static const qreal charWidth = QFontMetricsF(AppTypography::font(TextStyle::bodyMedium)).averageCharWidth();
    const int lineHeight = 19;
    int h = grouped ? 4 : 16 + 20 + 2;
    if (!cardsFor(m).empty() && !m.isSending && !m.isFailed) {
        h += int(cardsFor(m).size()) * (kEstimatedCardHeight + 4);
    } else {
        const int lines = 1 + int(m.content.count(QLatin1Char('\n')))
                          + int(qreal(m.content.size()) * charWidth / std::max(1, cw));
        h += lines * lineHeight;
    }
    if (m.replyTo) {
        h += 22;
    }
    if (m.isFailed) {
        h += 20;
    }
    for (const Attachment& a : m.attachments) {
        if (_settings.autoEmbedImages && a.contentType.startsWith(QLatin1String("image/"))) {
            const int w = std::min(cw, imageDisplayWidth(a, _settings.imageEmbedWidth));
            h += 4 + ((a.width && a.height && *a.width > 0) ? int(w * *a.height / *a.width) : w * 9 / 16);
        } else {
            h += 4 + 58;
        }
    }
    if (!m.reactions.isEmpty()) {
        h += 28;
    }
    return grouped ? h : std::max(h, 16 + 36 + 2);
}

void MessageListView::recomputeBottoms()
{
    _bottoms.resize(_rows.size() + 1);
    _bottoms[0] = kBottomPadding;
    for (size_t i = 0; i < _rows.size(); ++i) {
        _bottoms[i + 1] = _bottoms[i] + _rows[i].height;
    }
}

int MessageListView::contentHeight() const { return _bottoms.back() + kTopPadding; }

void MessageListView::rebuildRows(const QList<Message>& previous, std::vector<Row> previousRows)
{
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
        Row row{m.id, 0, false, grouped};
        if (j >= 0 && previousRows[size_t(j)].grouped == grouped && previous.at(j) == m) {
            row = previousRows[size_t(j)];
        } else {
            // A changed row keeps its old height until it is laid out again, so nothing jumps
            // more than the change itself.
            row.height = j >= 0 ? previousRows[size_t(j)].height : estimateHeight(m, grouped);
        }
        _rows.push_back(row);
        _indexById.insert(m.id, i);
    }
}

void MessageListView::setMessages(QList<Message> messages)
{
    const bool atBottom = isAtBottom();
    // The row at the viewport's bottom edge stays where it is.
    QString anchorId;
    int anchorDelta = 0;
    if (!atBottom) {
        const auto [first, last] = rowsIn(_offset, _offset + 1);
        if (first <= last && first >= 0) {
            anchorId = _rows[size_t(first)].id;
            anchorDelta = _offset - _bottoms[size_t(first)];
        }
    }
    const QList<Message> previous = std::move(_messages);
    std::vector<Row> previousRows = std::move(_rows);
    _messages = std::move(messages);
    rebuildRows(previous, std::move(previousRows));
    recomputeBottoms();
    if (atBottom) {
        _offset = 0;
    } else if (const auto it = _indexById.constFind(anchorId); it != _indexById.cend()) {
        _offset = _bottoms[size_t(*it)] + anchorDelta;
    }
    if (!_selection.id.isEmpty() && !_indexById.contains(_selection.id)) {
        _selection = {};
    }
    if (!_currentId.isEmpty() && !_indexById.contains(_currentId)) {
        _currentId.clear();
    }
    afterChange();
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

void MessageListView::invalidateLayouts()
{
    _layouts.clear();
    for (Row& r : _rows) {
        r.measured = false;
    }
    setMessages(_messages);
}

void MessageListView::invalidateRow(const QString& id) { _layouts.erase(id); }

void MessageListView::picturesArrived()
{
    // Coalesced: sizes of several pictures often arrive in one go.
    if (_relayoutQueued) {
        return;
    }
    _relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        _relayoutQueued = false;
        // The rows whose images have no size of their own may change height now.
        for (auto it = _layouts.begin(); it != _layouts.end();) {
            const Message& m = it->second->message();
            const bool sized = std::all_of(m.attachments.cbegin(), m.attachments.cend(), [](const Attachment& a) {
                return a.width && a.height && *a.width > 0 && *a.height > 0;
            });
            it = sized ? std::next(it) : _layouts.erase(it);
        }
        setMessages(_messages);
    });
}

void MessageListView::pictureArrived(const QString& url)
{
    _arrivedPictures.insert(url);
    if (_arrivedPictures.size() > 1) {
        return; // a repaint is queued already
    }
    QTimer::singleShot(0, this, [this] {
        const QSet<QString> arrived = std::exchange(_arrivedPictures, {});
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
            if (shows(_messages.at(first))) {
                viewport()->update(rowRect(first));
            }
        }
    });
}

void MessageListView::afterChange()
{
    prepareVisible();
    dropFarLayouts();
    syncCards();
    syncScrollBar();
    viewport()->update();
    schedulePagingCheck();
    announceRows();
}

// ---- geometry ----

std::pair<int, int> MessageListView::rowsIn(int from, int to) const
{
    if (_rows.empty() || to <= from) {
        return {0, -1};
    }
    // First row whose top lies above `from`, last whose bottom lies below `to`.
    auto firstIt = std::upper_bound(_bottoms.begin() + 1, _bottoms.end(), from);
    const int first = int(firstIt - _bottoms.begin()) - 1;
    auto lastIt = std::lower_bound(_bottoms.begin(), _bottoms.end() - 1, to);
    const int last = int(lastIt - _bottoms.begin()) - 1;
    return {std::max(0, first), std::min(int(_rows.size()) - 1, last)};
}

int MessageListView::topOf(int index) const
{
    return viewport()->height() + _offset - _bottoms[size_t(index)] - _rows[size_t(index)].height;
}

std::pair<int, int> MessageListView::visibleRows() const
{
    return rowsIn(_offset, _offset + viewport()->height());
}

int MessageListView::rowAt(QPoint pos) const
{
    // The content a pixel row covers, measured from the bottom.
    const int fromBottom = viewport()->height() - pos.y() + _offset - 1;
    const auto [first, last] = rowsIn(fromBottom, fromBottom + 1);
    if (first > last || _bottoms[size_t(first)] > fromBottom) {
        return -1;
    }
    return first;
}

QRect MessageListView::rowRect(int index) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return {};
    }
    return QRect(0, topOf(index), viewport()->width(), _rows[size_t(index)].height);
}

const MessageRow* MessageListView::rowLayout(int index) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return nullptr;
    }
    const auto it = _layouts.find(_rows[size_t(index)].id);
    return it == _layouts.end() ? nullptr : it->second.get();
}

QWidget* MessageListView::cardWidget(int index, int card) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return nullptr;
    }
    return _cardWidgets.value(cardKey(_rows[size_t(index)].id, card)).data();
}

int MessageListView::cardHeight(const QString& messageId, int card, int) const
{
    return _cardHeights.value(cardKey(messageId, card), kEstimatedCardHeight);
}

MessageRow* MessageListView::layoutFor(int index)
{
    const Row& row = _rows[size_t(index)];
    const Message& m = _messages.at(index);
    const int width = viewport()->width();
    auto it = _layouts.find(row.id);
    if (it != _layouts.end() && it->second->width() == width && it->second->isGrouped() == row.grouped
        && it->second->message() == m) {
        return it->second.get();
    }
    const QString id = row.id;
    auto made = std::make_unique<MessageRow>(m, row.grouped, width, _settings, bodyStyle(), *_pictures,
                                             [this, id](int card, int w) { return cardHeight(id, card, w); });
    if (detail::MessageDocument* body = made->body(); body && !body->imageAddresses().isEmpty()) {
        QPointer<MessageListView> self(this);
        body->onImageLoaded = [self, id] {
            QTimer::singleShot(0, self, [self, id] {
                if (self) {
                    self->invalidateRow(id);
                    self->setMessages(self->messages());
                }
            });
        };
    }
    MessageRow* raw = made.get();
    _layouts[id] = std::move(made);
    return raw;
}

void MessageListView::prepareVisible()
{
    if (_preparing || _rows.empty() || viewport()->width() <= 0) {
        return;
    }
    _preparing = true;
    if (_layoutWidth != viewport()->width()) {
        _layoutWidth = viewport()->width();
        _layouts.clear();
        for (Row& r : _rows) {
            r.measured = false;
        }
    }
    const int vh = viewport()->height();
    for (int pass = 0; pass < 6; ++pass) {
        clampOffset();
        const bool atBottom = isAtBottom();
        const auto [first, last] = rowsIn(_offset - kPrepareMargin, _offset + vh + kPrepareMargin);
        const auto [anchor, anchorLast] = rowsIn(_offset, _offset + 1);
        Q_UNUSED(anchorLast);
        const int anchorDelta = anchor >= 0 && anchor < int(_rows.size()) ? _offset - _bottoms[size_t(anchor)] : 0;
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            const int h = layoutFor(i)->height();
            Row& row = _rows[size_t(i)];
            row.measured = true;
            if (row.height != h) {
                row.height = h;
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
        recomputeBottoms();
        _offset = atBottom ? 0 : _bottoms[size_t(anchor)] + anchorDelta;
    }
    clampOffset();
    _preparing = false;
}

void MessageListView::dropFarLayouts()
{
    const int vh = viewport()->height();
    const auto [first, last] = rowsIn(_offset - kKeepMargin, _offset + vh + kKeepMargin);
    for (auto it = _layouts.begin(); it != _layouts.end();) {
        const int i = int(_indexById.value(it->first, -1));
        if (i < first || i > last || i < 0) {
            if (_selection.id == it->first) {
                ++it;
                continue;
            }
            it = _layouts.erase(it);
        } else {
            ++it;
        }
    }
}

void MessageListView::syncCards()
{
    QSet<QString> live;
    // Rows whose card heights changed: laid out again once the loop no longer reads them.
    QSet<QString> relayout;
    const int vh = viewport()->height();
    const auto [first, last] = rowsIn(_offset - kPrepareMargin, _offset + vh + kPrepareMargin);
    bool heightsChanged = false;
    const auto& kinds = messageCardKinds();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = rowLayout(i);
        if (!row || row->cards().empty()) {
            continue;
        }
        const int top = topOf(i);
        for (size_t k = 0; k < row->cards().size(); ++k) {
            const QString key = cardKey(row->message().id, int(k));
            QPointer<QWidget>& widget = _cardWidgets[key];
            const qulonglong version = qHash(row->message());
            if (widget && widget->property("ostrimCardMessage").toULongLong() != version) {
                // The message changed (an agent card's state, say): the card is built from it anew.
                widget->deleteLater();
                widget = nullptr;
            }
            if (!widget) {
                widget = kinds[size_t(row->cards()[k])].make(_container, row->message(), viewport());
                if (!widget) {
                    _cardWidgets.remove(key);
                    continue;
                }
                widget->setProperty("ostrimCardMessage", version);
                widget->installEventFilter(this);
                widget->show();
            }
            live.insert(key);
            const QRect slot = row->cardRects()[k];
            const int w = std::min(slot.width(), std::max(1, widget->sizeHint().width()));
            const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
            widget->setGeometry(slot.left(), top + slot.top(), w, slot.height());
            if (h > 0 && _cardHeights.value(key, -1) != h) {
                _cardHeights.insert(key, h);
                relayout.insert(row->message().id);
                heightsChanged = true;
            }
        }
    }
    for (auto it = _cardWidgets.begin(); it != _cardWidgets.end();) {
        if (!live.contains(it.key())) {
            if (it.value()) {
                it.value()->removeEventFilter(this);
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = _cardWidgets.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : relayout) {
        _layouts.erase(id);
    }
    if (heightsChanged) {
        prepareVisible();
        // The rows moved: place the cards again (their heights are known now, so this ends).
        syncCards();
    }
}

void MessageListView::syncScrollBar()
{
    _syncingBar = true;
    QScrollBar* bar = verticalScrollBar();
    const int max = std::max(0, contentHeight() - viewport()->height());
    bar->setRange(0, max);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(40);
    bar->setValue(max - _offset);
    _syncingBar = false;
}

void MessageListView::clampOffset() { _offset = std::clamp(_offset, 0, std::max(0, contentHeight() - viewport()->height())); }

void MessageListView::setOffset(int offset)
{
    const int before = _offset;
    _offset = offset;
    clampOffset();
    if (_offset == before) {
        return;
    }
    // The rows on screen before the move, with their tops and heights.
    struct Seen {
        QString id;
        int top;
        int height;
    };
    std::vector<Seen> seen;
    const int vh = viewport()->height();
    for (auto [first, last] = rowsIn(before, before + vh); first <= last && first >= 0; ++first) {
        seen.push_back({_rows[size_t(first)].id, topOf(first) - (_offset - before), _rows[size_t(first)].height});
    }
    prepareVisible();
    dropFarLayouts();
    syncCards();
    syncScrollBar();
    // When every row that was on screen has just moved by the scroll (rows measured anew off
    // screen keep what is seen in place), the pixels already painted are shifted and only the
    // uncovered strip is painted; anything else, and the hover bar, which stays put at the top
    // edge, paints the whole view. Card widgets are placed by syncCards, so the shift leaves
    // children alone.
    const int dy = _offset - before;
    const bool moved = std::all_of(seen.cbegin(), seen.cend(), [&](const Seen& s) {
        const int i = int(_indexById.value(s.id, -1));
        return i >= 0 && topOf(i) == s.top + dy && _rows[size_t(i)].height == s.height;
    });
    if (moved && _hoveredId.isEmpty() && std::abs(dy) < vh) {
        viewport()->scroll(0, dy, viewport()->rect());
    } else {
        viewport()->update();
    }
    schedulePagingCheck();
    announceRows();
}

void MessageListView::announceRows()
{
    // The rows a screen reader walks are the ones on screen; tell it they changed.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void MessageListView::scrollToBottom() { setOffset(0); }

void MessageListView::scrollByPixels(int dy) { setOffset(_offset + dy); }

void MessageListView::schedulePagingCheck()
{
    if (_pagingQueued) {
        return;
    }
    _pagingQueued = true;
    QTimer::singleShot(0, this, [this] {
        _pagingQueued = false;
        if (_messages.isEmpty()) {
            return;
        }
        const int distance = contentHeight() - viewport()->height() - _offset;
        if (!canScroll() || distance <= kPagingThreshold) {
            Q_EMIT nearOldestEnd();
        }
    });
}

// ---- painting ----

void MessageListView::paintEvent(QPaintEvent* event)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(viewport());
    const QRect area = event->rect();
    p.setClipRect(area);
    p.fillRect(area, c.background);
    if (_rows.empty()) {
        return;
    }
    const int vh = viewport()->height();
    // Only the rows under the part to paint (a scroll asks for the uncovered strip alone), and
    // their neighbours, whose antialiased edges may reach a pixel past their boxes.
    const auto [first, last] = rowsIn(_offset + vh - area.bottom() - 3, _offset + vh - area.top() + 2);
    MessageRow::PaintState state;
    state.now = QDateTime::currentDateTime();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = rowLayout(i);
        if (!row) {
            row = layoutFor(i);
        }
        const bool hovered = _rows[size_t(i)].id == _hoveredId;
        state.hover = hovered ? _hoverFade->value() : 0;
        state.actionsShown = hovered;
        if (_selection.id == _rows[size_t(i)].id) {
            state.selectionStart = _selection.anchor;
            state.selectionEnd = _selection.cursor;
        } else {
            state.selectionStart = state.selectionEnd = -1;
        }
        p.save();
        p.translate(0, topOf(i));
        row->paint(p, c, *_pictures, state);
        p.restore();
    }
    if (const int current = currentRow(); current >= first && current <= last && hasFocus() && _keyboardFocus) {
        const bool hoveredToo = _rows[size_t(current)].id == _hoveredId;
        const QColor fill = hoveredToo ? detail::withAlphaScaled(c.surfaceRaised, 0.4 * _hoverFade->value()) : QColor(Qt::transparent);
        paintFocusMark(p, QRectF(rowRect(current)).adjusted(4, 1, -4, -1), 6, focusMarkColor(c, fill, c.background));
    }
    const int hovered = int(_indexById.value(_hoveredId, -1));
    if (const MessageRow* row = rowLayout(hovered); row && row->showsActions()) {
        const int top = topOf(hovered);
        // Kept inside the viewport when its row is cut by the top edge.
        const int shift = std::max(0, -(top + row->actionsRect().top()));
        row->paintActions(p, c, QPoint(0, top + shift), _hoveredPart);
    }
}

// ---- events ----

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

bool MessageListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = MessageRow::toolTip(_hoveredPart);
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
    const QString id = index >= 0 ? _rows[size_t(index)].id : QString();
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
    const int hovered = int(_indexById.value(_hoveredId, -1));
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
    const int i = int(_indexById.value(_hoveredId, -1));
    _pressedId = _hoveredId;
    _pressedPart = _hoveredPart;
    _pressedItem = -1;
    _pressedLink.clear();
    _longPressed = false;
    _pressGlobal = event->globalPosition().toPoint();
    if (i >= 0) {
        _currentId = _rows[size_t(i)].id;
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
        const int i = int(_indexById.value(_selection.id, -1));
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
    const int i = int(_indexById.value(_hoveredId, -1));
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
                openWebLink(_container, pressedLink);
            }
        }
        return;
    }
    if (pressedPart == RowPart::avatar || pressedPart == RowPart::authorName) {
        return; // a left click on the author does nothing; the long press opens the menu
    }
    activate(i, pressedPart, pressedItem, event->globalPosition().toPoint());
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has acted already; a second action (a reaction toggled back) would undo it.
    event->accept();
}

void MessageListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        openCurrentMenu();
        return;
    }
    if (mods == Qt::NoModifier && !_rows.empty()) {
        const int count = int(_rows.size());
        int current = currentRow();
        if (current < 0) {
            current = std::max(0, visibleRows().first);
        }
        int to = -1;
        switch (event->key()) {
        case Qt::Key_Up: to = std::min(count - 1, current + 1); break;
        case Qt::Key_Down: to = std::max(0, current - 1); break;
        case Qt::Key_Home: to = count - 1; break;
        case Qt::Key_End: to = 0; break;
        default: break;
        }
        if (to >= 0) {
            _keyboardFocus = true;
            setCurrentRow(to);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void MessageListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason) {
        _keyboardFocus = false;
        return;
    }
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        viewport()->update();
        return;
    }
    _keyboardFocus = true;
    // Back from the keyboard: the row it was on while that is still in view, else the newest in view.
    const auto [first, last] = visibleRows();
    const int current = currentRow();
    if (!_rows.empty() && (current < first || current > last)) {
        setCurrentRow(std::max(0, first));
    } else {
        setCurrentRow(current);
    }
}

void MessageListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void MessageListView::setCurrentRow(int index)
{
    if (index < 0 || index >= int(_rows.size())) {
        return;
    }
    _currentId = _rows[size_t(index)].id;
    scrollRowIntoView(index);
    viewport()->update();
    detail::announceCurrentRow(this);
}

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

void MessageListView::openCurrentMenu()
{
    const int current = currentRow();
    if (current < 0) {
        return;
    }
    scrollRowIntoView(current);
    const QRect r = rowRect(current);
    const QPoint at(r.left() + 56, std::clamp(r.top() + 24, 0, std::max(0, viewport()->height() - 1)));
    showMessageContextMenu(this, _container, _messages.at(current), _channelId, viewport()->mapToGlobal(at), true);
}

QString MessageListView::selectedText() const
{
    const int i = int(_indexById.value(_selection.id, -1));
    const MessageRow* row = rowLayout(i);
    if (!row || !row->body() || _selection.anchor == _selection.cursor) {
        return {};
    }
    return row->body()->textBetween(_selection.anchor, _selection.cursor);
}

// ---- actions ----

void MessageListView::activate(int index, RowPart part, int item, QPoint globalPos)
{
    if (index < 0 || index >= int(_messages.size())) {
        return;
    }
    const Message message = _messages.at(index);
    MessagesNotifier& list = _container.read(messagesProvider(_channelId));
    // Reply, reactions and edits need the server's id; a message still on its way has none.
    const bool confirmed = isConfirmed(message);
    switch (part) {
    case RowPart::retry:
        if (message.nonce) {
            list.retryMessage(*message.nonce);
        }
        break;
    case RowPart::dismiss:
        if (message.nonce) {
            list.dismissFailedMessage(*message.nonce);
        }
        break;
    case RowPart::reaction:
        if (confirmed && item >= 0 && item < message.reactions.size()) {
            runMessageAction(this, list.toggleReaction(message.reactions.at(item).emoji, message.id),
                             QStringLiteral("Could not update the reaction."));
        }
        break;
    case RowPart::addReaction:
    case RowPart::actionEmoji:
        if (confirmed) {
            openReactionPicker(index);
        }
        break;
    case RowPart::actionReply:
        if (confirmed) {
            _container.read(replyingToProvider(_channelId)).set(message);
        }
        break;
    case RowPart::actionMore: {
        const MessageRow* row = rowLayout(index);
        const QPoint corner = row ? QPoint(row->actionsRect().left(), topOf(index) + row->actionsRect().top())
                                  : QPoint(0, topOf(index));
        showMessageContextMenu(this, _container, message, _channelId, viewport()->mapToGlobal(corner));
        break;
    }
    case RowPart::avatar:
    case RowPart::authorName:
        openUserMenu(index, globalPos);
        break;
    default:
        break;
    }
}

void MessageListView::openMessageMenu(int index, QPoint globalPos)
{
    showMessageContextMenu(this, _container, _messages.at(index), _channelId, globalPos);
}

void MessageListView::openUserMenu(int index, QPoint globalPos)
{
    const Message& m = _messages.at(index);
    if (m.authorId.isEmpty()) {
        return;
    }
    UserMenuTarget target;
    target.userId = m.authorId;
    target.displayName = shownAuthorName(m);
    target.username = m.authorUsername;
    target.avatarUrl = m.authorAvatarUrl;
    showUserContextMenu(this, _container, globalPos, target);
}

void MessageListView::openReactionPicker(int index)
{
    showAddReactionPicker(this, _container, _channelId, _messages.at(index).id);
}

} // namespace ostrim
