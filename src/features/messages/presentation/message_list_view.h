#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "core/state/container.h"
#include "features/auth/signed_in_user.h"
#include "features/messages/presentation/message_list_accessible.h"
#include "features/messages/presentation/message_list_actions.h"
#include "features/messages/presentation/message_list_cards.h"
#include "features/messages/presentation/message_list_keyboard.h"
#include "features/messages/presentation/message_list_layout.h"
#include "features/messages/presentation/message_list_painting.h"
#include "features/messages/presentation/message_list_pictures.h"
#include "features/messages/presentation/message_list_pointer.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"
#include "features/messages/presentation/message_row.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

// A channel's messages as one painted, virtualised list that runs from the bottom: the
// newest message at the bottom, older ones above. Only the rows near the viewport are laid
// out (their text documents exist only then); every other row is known by its height (an
// estimate until it was laid out once). The view keeps what the user sees where it is when
// rows change: older pages added above, a picture that arrives, a row that grows; new
// messages are followed only while the view is at the bottom. Cards are the only widgets:
// one per card of a row on screen, destroyed when the row leaves.
// The view composes the parts that do this: the store of rows (MessageListRows), where they
// are on screen (MessageListScroll), which are laid out when (MessageListLayout), the cards,
// the paint, the mouse and the keyboard, what a press runs (MessageRowActions) and what a
// screen reader is told (MessageListAnnouncer; it walks the rows through the accessible
// interface of message_list_accessible.h).
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows this far beyond the viewport are laid out in advance; those further than the
    // second distance lose their layout (and card widgets).
    static constexpr int kPrepareMargin = detail::MessageListLayout::kPrepareMargin;
    static constexpr int kKeepMargin = detail::MessageListLayout::kKeepMargin;
    // Rows this far past the viewport in the way the list last scrolled are laid out in idle
    // turns, a few milliseconds a turn, so that a fast scroll finds them ready.
    static constexpr int kAheadMargin = detail::MessageListLayout::kAheadMargin;
    static constexpr int kIdleBudgetMs = detail::MessageListLayout::kIdleBudgetMs;
    // Paging starts this close to the oldest end.
    static constexpr int kPagingThreshold = 200;
    static constexpr int kTopPadding = detail::MessageListRows::kTopPadding;
    static constexpr int kBottomPadding = detail::MessageListRows::kBottomPadding;

    MessageListView(state::Container& container, QString channelId, QWidget* parent = nullptr);
    ~MessageListView() override;

    // Newest first. Rows whose message and grouping are unchanged keep their layout.
    // (By value: the view passes its own list back in when its settings change.)
    void setMessages(MessageList messages);
    // The same list with `newest` (newest first) come in at the newest end: only their rows
    // are made, whatever the length of the list. During a burst the rows are laid out and
    // painted at most once a frame: what came within a frame of the last addition waits
    // for that frame's end (the list, the rows' places and the offset are current at once).
    // At the bottom a screen is laid out over a few turns when it takes longer than
    // kNewestBudgetMs; meanwhile the screen before it stays shown, and what tells where
    // rows are on screen (rowRect, rowAt, visibleRows) tells of the one shown.
    void addNewest(const MessageList& newest);
    static constexpr int kFrameMs = 16;
    static constexpr int kNewestBudgetMs = detail::MessageListLayout::kNewestBudgetMs;
    // Whether additions wait to be laid out and painted.
    bool hasAdditionsWaiting() const { return _paced.isActive(); }
    void setGrouping(bool compact, qint64 windowMinutes);
    void setSettings(const detail::RowSettings& settings);
    const detail::RowSettings& settings() const { return _settings; }
    // The signed-in user's picture now: the user's own messages, and replies to them, show it
    // whatever address they were sent with.
    void setOwnPicture(const OwnPicture& picture);
    const MessageList& messages() const { return _rows.messages(); }
    bool isGroupedRow(int index) const { return _rows.isGrouped(index); }

    // Scrolling, measured from the bottom: 0 is the newest end.
    int offset() const { return _scroll.offset(); }
    int contentHeight() const { return _rows.contentHeight(); }
    bool isAtBottom() const { return _scroll.atBottom(); }
    bool canScroll() const { return _scroll.canScroll(); }
    void scrollToBottom();
    // Positive moves towards older messages.
    void scrollByPixels(int dy);
    // Scrolls the least that shows the whole row (its top, when it is taller than the view).
    void scrollRowIntoView(int index);

    // The row under a point of the viewport, or -1; its rectangle in viewport coordinates.
    int rowAt(QPoint pos) const { return _scroll.rowAt(pos); }
    // The first and last row that reach into the viewport (first > last when none).
    std::pair<int, int> visibleRows() const { return _scroll.visibleRows(); }
    // The row of a message, or -1.
    int indexOf(const QString& messageId) const { return _rows.indexOf(messageId); }
    QRect rowRect(int index) const { return _scroll.rowRect(index); }
    // The row's layout while it has one (it is near the viewport), else nullptr.
    const detail::MessageRow* rowLayout(int index) const { return _rows.layout(index); }
    int laidOutCount() const { return _rows.laidOutCount(); }
    // How many row layouts have been made so far: a row kept as it was adds none.
    int layoutsMade() const { return _rows.layoutsMade(); }
    // Whether an idle turn still has rows ahead of the scroll to lay out.
    bool isLayingOutAhead() const { return _ahead.isActive(); }
    // The card widgets that exist now, and the one of a row's card.
    int cardWidgetCount() const { return _cards.count(); }
    QWidget* cardWidget(int index, int card) const { return _cards.widget(index, card); }
    // The text selected in a message body (Ctrl+C copies it).
    QString selectedText() const { return _pointer.selectedText(); }

    // Runs what a click on a part of a row does (what the mouse handlers call).
    void activate(int index, detail::RowPart part, int item = -1, QPoint globalPos = {})
    {
        _actions.activate(index, part, item, globalPos);
    }

    // The row the keyboard is on, -1 while none: Up and Down move it (older and newer),
    // Home and End go to the oldest loaded and the newest, and the Menu key or Shift+F10
    // opens its menu. Taking the focus from the keyboard puts it on the newest row in view.
    int currentRow() const { return _keyboard.currentRow(); }
    QString currentId() const { return _keyboard.currentId(); }
    void setCurrentRow(int index) { _keyboard.setCurrentRow(index); }
    // The menu of the current row, with the hover bar's actions, beside the row.
    void openCurrentMenu() { _keyboard.openCurrentMenu(); }
    // Within the current row the Right and Left arrows walk what it holds that a click
    // reaches (MessageRow::keyboardItems), Return or Space presses the one the keyboard is
    // on, as a click does, and Escape goes back to the row: -1 while on the row itself.
    int currentItem() const { return _keyboard.currentItem(); }
    std::vector<detail::RowItem> currentItems() const { return itemsOf(currentRow()); }
    void setCurrentItem(int item) { _keyboard.setCurrentItem(item); }
    void pressCurrentItem() { pressItem(currentRow(), currentItem()); }
    // The items of a row while it is laid out (near the viewport).
    std::vector<detail::RowItem> itemsOf(int index) const { return _keyboard.itemsOf(index); }
    void pressItem(int index, int item) { _keyboard.pressItem(index, item); }

Q_SIGNALS:
    // Within kPagingThreshold of the oldest end, or the list cannot scroll: time for an older page.
    void nearOldestEnd();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<detail::MessageRow> makeLayout(const Message& m, bool grouped, int width);
    detail::BodyStyle bodyStyle() const;
    void invalidateLayouts();
    void afterChange(bool newestAdded = false);
    void setOffset(int offset);
    void syncCards();
    void syncScrollBar();
    void layOutAhead();
    void schedulePagingCheck();
    void picturesArrived(const QSet<QString>& urls);
    void pictureSizesArrived(const QSet<QUrl>& urls);

    state::Container& _container;
    detail::RowSettings _settings;
    // Declared in the order they are built: each part is given those above it.
    detail::MessageListPictures _pictures;
    detail::MessageListRows _rows;
    detail::MessageListScroll _scroll;
    detail::MessageListLayout _layout;
    detail::MessageListCards _cards;
    detail::MessageRowActions _actions;
    detail::MessageListAnnouncer _announcer;
    detail::MessageListKeyboard _keyboard;
    detail::MessageListPointer _pointer;
    detail::MessageListPainter _painter;
    bool _pagingQueued = false;
    QTimer _ahead;
    QTimer _paced;
    QElapsedTimer _sinceNewest;
};

} // namespace ostrim
