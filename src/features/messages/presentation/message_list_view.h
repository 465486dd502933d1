#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QAbstractScrollArea>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include "core/state/container.h"
#include "features/auth/signed_in_user.h"
#include "features/messages/presentation/message_row.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

namespace detail {
class Tween;
}

// A channel's messages as one painted, virtualised list that runs from the bottom: the
// newest message at the bottom, older ones above. Only the rows near the viewport are laid
// out (their text documents exist only then); every other row is known by its height (an
// estimate until it was laid out once). The view keeps what the user sees where it is when
// rows change: older pages added above, a picture that arrives, a row that grows; new
// messages are followed only while the view is at the bottom. Cards are the only widgets:
// one per card of a row on screen, destroyed when the row leaves.
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows this far beyond the viewport are laid out in advance; those further than the
    // second distance lose their layout (and card widgets).
    static constexpr int kPrepareMargin = 300;
    static constexpr int kKeepMargin = 900;
    // Rows this far past the viewport in the way the list last scrolled are laid out in idle
    // turns, a few milliseconds a turn, so that a fast scroll finds them ready.
    static constexpr int kAheadMargin = 1500;
    static constexpr int kIdleBudgetMs = 2;
    // Paging starts this close to the oldest end.
    static constexpr int kPagingThreshold = 200;
    static constexpr int kTopPadding = 16;
    static constexpr int kBottomPadding = 8;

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
    static constexpr int kNewestBudgetMs = 3;
    // Whether additions wait to be laid out and painted.
    bool hasAdditionsWaiting() const { return _paced.isActive(); }
    void setGrouping(bool compact, qint64 windowMinutes);
    void setSettings(const detail::RowSettings& settings);
    const detail::RowSettings& settings() const { return _settings; }
    // The signed-in user's picture now: the user's own messages, and replies to them, show it
    // whatever address they were sent with.
    void setOwnPicture(const OwnPicture& picture);
    const MessageList& messages() const { return _messages; }
    bool isGroupedRow(int index) const;

    // Scrolling, measured from the bottom: 0 is the newest end.
    int offset() const { return _offset; }
    int contentHeight() const;
    bool isAtBottom() const { return _offset <= 0; }
    bool canScroll() const { return contentHeight() > viewport()->height(); }
    void scrollToBottom();
    // Positive moves towards older messages.
    void scrollByPixels(int dy);

    // The row under a point of the viewport, or -1; its rectangle in viewport coordinates.
    int rowAt(QPoint pos) const;
    // The first and last row that reach into the viewport (first > last when none).
    std::pair<int, int> visibleRows() const;
    // The row of a message, or -1.
    int indexOf(const QString& messageId) const
    {
        const auto it = _indexById.constFind(messageId);
        return it == _indexById.cend() ? -1 : int(_rows.size()) - 1 - *it;
    }
    QRect rowRect(int index) const;
    // The row's layout while it has one (it is near the viewport), else nullptr.
    const detail::MessageRow* rowLayout(int index) const;
    int laidOutCount() const { return int(_layouts.size()); }
    // How many row layouts have been made so far: a row kept as it was adds none.
    int layoutsMade() const { return _layoutsMade; }
    // Whether an idle turn still has rows ahead of the scroll to lay out.
    bool isLayingOutAhead() const { return _ahead.isActive(); }
    // The card widgets that exist now, and the one of a row's card.
    int cardWidgetCount() const { return int(_cardWidgets.size()); }
    QWidget* cardWidget(int index, int card) const;
    // The text selected in a message body (Ctrl+C copies it).
    QString selectedText() const;

    // Runs what a click on a part of a row does (what the mouse handlers call).
    void activate(int index, detail::RowPart part, int item = -1, QPoint globalPos = {});

    // The row the keyboard is on, -1 while none: Up and Down move it (older and newer),
    // Home and End go to the oldest loaded and the newest, and the Menu key or Shift+F10
    // opens its menu. Taking the focus from the keyboard puts it on the newest row in view.
    int currentRow() const { return indexOf(_currentId); }
    QString currentId() const { return _currentId; }
    void setCurrentRow(int index);
    // The menu of the current row, with the hover bar's actions, beside the row.
    void openCurrentMenu();
    // Within the current row the Right and Left arrows walk what it holds that a click
    // reaches (MessageRow::keyboardItems), Return or Space presses the one the keyboard is
    // on, as a click does, and Escape goes back to the row: -1 while on the row itself.
    int currentItem() const { return _currentItem; }
    std::vector<detail::RowItem> currentItems() const;
    void setCurrentItem(int item);
    void pressCurrentItem();
    // The items of a row while it is laid out (near the viewport).
    std::vector<detail::RowItem> itemsOf(int index) const;
    void pressItem(int index, int item);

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
    // Row i shows _messages.at(i).
    struct Row {
        int height = 0;
        bool measured = false;
        bool grouped = false;
    };
    class Pictures;

    const QString& rowId(int index) const { return _messages.at(index).id; }
    // Rows kept from `previous` keep their layout; the ids of those whose message changed are
    // returned.
    QStringList rebuildRows(const MessageList& previous, std::vector<Row> previousRows);
    void showOwnPicture(qsizetype index);
    void recomputeBottoms();
    int estimateHeight(const Message& m, bool grouped) const;
    // Lays out the rows near the viewport, keeping the anchor row where it is.
    void prepareVisible();
    // At the bottom, with rows come in at the newest end: lays out the rows of the screen
    // that shows them, newest first, a few milliseconds a turn, and only those (in a burst
    // the rows above are pushed off before anyone reads them; idle turns lay out the ones
    // still there). Until a screen is laid out the view goes on showing the last one that
    // was, so no turn lays out a whole screen. Whether the screen to show is laid out.
    bool layOutNewestScreen();
    // The offset of what is shown: the model's, or while a newer screen is being laid out,
    // that of the screen last shown.
    int shownOffset() const;
    // The rows shown between two offsets: rows newer than the screen shown are not.
    std::pair<int, int> shownRowsIn(int from, int to) const;
    detail::MessageRow* layoutFor(int index);
    // Lays the row out and takes its height; whether the height changed.
    bool measureRow(int index);
    void dropFarLayouts();
    bool hasCurrentLayout(int index) const;
    void layOutAhead();
    void syncCards();
    void syncScrollBar();
    void setOffset(int offset);
    void clampOffset();
    void invalidateLayouts();
    void invalidateRow(const QString& id);
    void pictureSizeArrived(const QUrl& url);
    void pictureArrived(const QString& url);
    void afterChange(bool newestAdded = false);
    void schedulePagingCheck();
    void announceRows();
    int visibleTop() const;
    std::pair<int, int> rowsIn(int from, int to) const; // offsets from the bottom
    int topOf(int index) const; // in viewport coordinates
    int cardHeight(const QString& messageId, int card, int width) const;
    void hoverAt(QPoint pos);
    void setHovered(int index, detail::RowPart part);
    void openMessageMenu(int index, QPoint globalPos);
    void openUserMenu(int index, QPoint globalPos);
    // Opens a link of row `index` in the browser; first asks, showing where it really goes,
    // when the text it shows reads as another address.
    void followLink(int index, const QString& href);
    void openReactionPicker(int index);
    void scrollRowIntoView(int index);
    detail::BodyStyle bodyStyle() const;

    state::Container& _container;
    QString _channelId;
    MessageList _messages;
    std::vector<Row> _rows;
    std::vector<int> _bottoms; // _bottoms[i]: the content below row i (rows 0..i-1 and the padding)
    // Each row's place counted from the oldest end, which rows added at the newest end leave as it is.
    QHash<QString, int> _indexById;
    std::unordered_map<QString, std::unique_ptr<detail::MessageRow>> _layouts; // by message id
    int _layoutsMade = 0;
    bool _compact = true;
    qint64 _windowMinutes = 2;
    detail::RowSettings _settings;
    OwnPicture _ownPicture;
    int _offset = 0;
    bool _syncingBar = false;
    bool _preparing = false;
    bool _pagingQueued = false;
    // The way the list last scrolled: 1 towards older rows, -1 towards newer ones.
    int _direction = 1;
    QTimer _ahead;
    QTimer _paced;
    QElapsedTimer _sinceNewest;
    // While rows come in at the bottom faster than a screen is laid out: the newest row of
    // the screen shown, and that of the screen being laid out (empty when none).
    QString _shownNewestId;
    QString _layingOutNewestId;
    QSet<QString> _arrivedPictures;
    QSet<QUrl> _sizedPictures; // whose sizes came since the last pass
    int _layoutWidth = -1;
    std::unique_ptr<Pictures> _pictures;

    // Cards: the widget of each card on screen, keyed "<message id>/<card>", and the measured
    // heights, which outlive the widgets.
    QHash<QString, QPointer<QWidget>> _cardWidgets;
    QHash<QString, int> _cardHeights;

    // Pointer state.
    QString _hoveredId;
    detail::RowPart _hoveredPart = detail::RowPart::none;
    detail::Tween* _hoverFade;
    QString _pressedId;
    detail::RowPart _pressedPart = detail::RowPart::none;
    int _pressedItem = -1;
    QString _pressedLink;
    QTimer _longPress;
    QPoint _pressGlobal;
    bool _longPressed = false;
    // Keyboard state: the current row and whether the focus came from the keyboard (the
    // focus mark shows only then).
    QString _currentId;
    int _currentItem = -1;
    // Rows come in at the newest end that a screen reader has not been told of yet: told once
    // the screen that shows them is laid out.
    QStringList _untoldIds;
    bool _keyboardFocus = false;

    struct Selection {
        QString id;
        int anchor = -1;
        int cursor = -1;
        bool dragging = false;
    } _selection;
};

} // namespace ostrim
