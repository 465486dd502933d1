/*
 * Builds and runs the search-and-jump dialog over channels, people, servers and commands.
 * paletteItems() turns the container's present state into entries with an action each;
 * CommandPalette filters them through paletteResults() into _shown, and PaletteResultList lays out
 * and paints that same list through a pointer. Typing and the arrow keys go through rebuild(),
 * which replaces _shown and at once hands it to the list again. Return and a click both end in
 * _run(), which closes the dialog before the entry acts. showCommandPalette() holds the open flag
 * for as long as the dialog is awaited.
 */
#include "features/command_palette/presentation/command_palette.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/layout/pane_layout_provider.h"
#include "core/router/app_router.h"
#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/navigator.h"
#include "core/router/router.h"
#include "core/router/settings_route.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channel_look.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/key_cap.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// Layout, painting and sizeHint() all calculate with these heights, so a change here moves them
// together.
constexpr int kSearchRowHeight = 44;
constexpr int kFooterHeight = 32;
constexpr int kListPadding = 6;
constexpr int kRowHeight = 30;
constexpr int kSide = 16;
constexpr int kHeaderAbove = 12;
constexpr int kHeaderBelow = 4;
constexpr int kEmptyPadding = 32;

// Also serves as the accessible description of a row, not just as the painted header.
QString sectionLabel(PaletteItemKind kind)
{
    switch (kind) {
    case PaletteItemKind::channel: return QStringLiteral("CHANNELS");
    case PaletteItemKind::person: return QStringLiteral("PEOPLE");
    case PaletteItemKind::server: return QStringLiteral("SERVERS");
    case PaletteItemKind::command: return QStringLiteral("COMMANDS");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about a kind that was added but not handled.
    return {};
}

QFont headerFont()
{
    QFont f(QString::fromLatin1(AppTypography::family));
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// Rounded up so that the text fits whole pixels: a font height of 12.3 gives 12 + 13 + 4 = 29.
int headerHeight() { return kHeaderAbove + int(std::ceil(QFontMetricsF(headerFont()).height())) + kHeaderBelow; }

// Replaces the current location (nothing while the router cannot be reached).
void goTo(const QPointer<state::Container>& container, const std::optional<QString>& location)
{
    if (container && location) {
        appRouter(*container).go(*location);
    }
}

// A jump to a conversation: the keyboard goes where the screen shown then wants it (the
// composer of a channel), so the user can type at once.
void goToConversation(const QPointer<state::Container>& container, const std::optional<QString>& location)
{
    goTo(container, location);
    if (!container || !location) {
        return;
    }
    Router& router = appRouter(*container);
    // Looked up after the jump, so that top() belongs to the new location. The shell's navigator
    // is preferred, and the router's own one stands in when there is no shell.
    Navigator* navigator = router.shellNavigator() ? router.shellNavigator() : router.navigator();
    if (QWidget* target = jumpTargetIn(navigator ? navigator->top() : nullptr)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

// The actions run later than this call, so they capture ids by value and the container through a
// QPointer, which turns null if the container is destroyed first. The order of the blocks below
// does not decide the order on screen: groupAndCap() puts people before servers.
QList<PaletteItem> paletteItems(state::Container& container)
{
    QPointer<state::Container> c(&container);
    QList<PaletteItem> items;

    const ChannelCache& cache = container.read(channelCacheProvider.ref()).value();
    for (const QString& id : cache.ids()) {
        const Channel* channel = cache.find(id);
        // An id that the cache cannot resolve gets no entry.
        if (!channel) {
            continue;
        }
        // Named and marked as the channel pane shows it.
        const ChannelLook look = channelLook(container, *channel);
        items.append({PaletteItemKind::channel, look.name, {}, look.glyph,
                      [c, id] { goToConversation(c, channelLocation(id)); }});
    }

    // Null when there is no value to show, in which case the palette simply has no server rows.
    if (const QList<Server>* servers = container.read(serversProvider.ref()).valueOrNull()) {
        for (const Server& server : *servers) {
            const QString id = server.id;
            items.append({PaletteItemKind::server, server.name, QStringLiteral("Server"), QStringLiteral("dns"), [c, id] {
                              if (!c) {
                                  return;
                              }
                              // The server is selected before the move to /home, so the page shown
                              // there already finds the new selection. The keyboard focus is not
                              // moved, unlike in a jump to a conversation.
                              c->read(selectedServerIdProvider.ref()).set(id);
                              goTo(c, QStringLiteral("/home"));
                          }});
        }
    }

    // The first read starts the load; its people show from the next rebuild on.
    if (const QList<DmInfo>* dms = container.read(dmsProvider.ref()).valueOrNull()) {
        for (const DmInfo& dm : *dms) {
            const QString id = dm.id;
            items.append({PaletteItemKind::person, dm.name, {}, QStringLiteral("alternate_email"),
                          [c, id] { goToConversation(c, dmLocation(id)); }});
        }
    }

    // Shared by "Open settings" and "Edit profile", which lead to the same page.
    auto settings = [c] {
        if (c) {
            openSettingsUnlessSigningIn(appRouter(*c));
        }
    };
    // The hint is text for the key cap only; giving one here does not bind a shortcut.
    items.append({PaletteItemKind::command, QStringLiteral("Toggle sidebar"), QStringLiteral("Ctrl B"),
                  QStringLiteral("view_sidebar"), [c] {
                      if (c) {
                          c->read(paneLayoutProvider.ref()).toggleSidebar();
                      }
                  }});
    items.append({PaletteItemKind::command, QStringLiteral("Toggle members panel"), QStringLiteral("Ctrl \u21E7 M"),
                  QStringLiteral("group"), [c] {
                      if (c) {
                          c->read(paneLayoutProvider.ref()).toggleMembers();
                      }
                  }});
    // The sign-in screens offer no settings page (and no profile to edit).
    if (settingsReachable(appRouter(container))) {
        items.append({PaletteItemKind::command, QStringLiteral("Open settings"), QStringLiteral("Ctrl ,"),
                      QStringLiteral("tune"), settings});
        items.append({PaletteItemKind::command, QStringLiteral("Edit profile"), {}, QStringLiteral("person_outline"),
                      settings});
    }
    return items;
}

namespace detail {

// The grouped rows with their section headers, painted; only the rows of the shown entries
// exist (at most 44), so nothing is kept per row but its place. The search field drives it; a
// screen reader hears each row as an item, selected while it is the one Return runs.
class PaletteResultList : public QWidget {
public:
    explicit PaletteResultList(std::function<void(int)> onTap, QWidget* parent = nullptr);

    int rowCount() const { return int(_rows.size()); }
    // The index must be a valid row, as it is not checked here. Text kinds other than name and
    // description come back empty.
    QString rowText(int index, QAccessible::Text t) const
    {
        const PaletteItem& item = _items->at(index);
        return t == QAccessible::Name ? item.title : t == QAccessible::Description ? sectionLabel(item.kind) : QString();
    }
    int chosenRow() const { return _selected; }
    void pressRow(int index) { _onTap(index); }
    QAccessibleInterface* rowInterface(int index) const
    {
        // Row interfaces are made on request, even from const queries, and need a mutable list to
        // act on; _interfaces is mutable for the same reason.
        auto* self = const_cast<PaletteResultList*>(this);
        return _interfaces.item(quint64(index), [self, index] { return new DrivenRowAccessible<PaletteResultList>(self, index); });
    }
    QAccessibleInterface* selectedRowInterface() const
    {
        // The bounds check matters: _move() picks the index from the old count, and the rebuild
        // after it may leave fewer rows.
        return _selected >= 0 && _selected < rowCount() ? rowInterface(_selected) : nullptr;
    }

    // Keeps the pointer without copying, so the list behind it must outlive this widget's use of
    // it, and a change to it must be followed by another call before the next paint. With a 29 px
    // header, the first header is at y = 6, its rows at 35 and 65, and two rows give a height of
    // 101.
    void setRows(const QList<PaletteItem>* items, int selected)
    {
        // The interfaces are keyed by row number, which may mean another entry in the new list.
        _interfaces.clear();
        _items = items;
        _selected = selected;
        _rows.clear();
        _headers.clear();
        int y = kListPadding;
        for (qsizetype i = 0; i < _items->size(); ++i) {
            // A header is placed wherever the kind changes, so the items must arrive grouped;
            // mixed kinds would repeat their headers.
            if (i == 0 || _items->at(i - 1).kind != _items->at(i).kind) {
                _headers.append({y, sectionLabel(_items->at(i).kind)});
                y += headerHeight();
            }
            // The width stays 0 here because rowRect() fills in the current one, which spares a
            // new layout on resize.
            _rows.append(QRect(0, y, 0, kRowHeight));
            y += kRowHeight;
        }
        // An empty list takes no height at all, not even its padding.
        _height = _items->isEmpty() ? 0 : y + kListPadding;
        setFixedHeight(_height);
        update();
    }

    // Called after setRows(), which already stores the index: this call adds the report to a
    // screen reader. Typing does not go through here, so it announces no row.
    void setSelected(int selected)
    {
        _selected = selected;
        update();
        // The focus stays in the field; the row it now runs is told as the selection, and
        // said, as a reader says nothing of a selection away from the focus.
        if (QAccessibleInterface* row = selectedRowInterface(); row && readerListening()) {
            QAccessibleEvent event(row, QAccessible::Selection);
            tellReader(event);
            // The section as a word, not the capitals it is drawn in.
            const QString section = rowText(_selected, QAccessible::Description);
            // For a channel named general this says "general, Channels".
            announce(this,
                     QStringLiteral("%1, %2").arg(rowText(_selected, QAccessible::Name),
                                                  section.left(1) + section.mid(1).toLower()),
                     Announced::state);
        }
    }

    int contentHeight() const { return _height; }
    QRect rowRect(int index) const
    {
        // An index out of range gives a null rectangle, which CommandPalette::rowRect() tests for.
        return index >= 0 && index < _rows.size() ? QRect(0, _rows.at(index).top(), width(), kRowHeight) : QRect();
    }
    QStringList labels() const
    {
        QStringList out;
        for (const Header& h : _headers) {
            out << h.label;
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // No list is set until the first setRows().
        if (!_items) {
            return;
        }
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont hf = headerFont();
        for (const Header& h : _headers) {
            p.setFont(hf);
            p.setPen(c.textMuted);
            p.drawText(QRect(kSide, h.y + kHeaderAbove, width() - 2 * kSide, headerHeight() - kHeaderAbove - kHeaderBelow),
                       Qt::AlignLeft | Qt::AlignVCenter, h.label);
        }
        const QFont titleFont = AppTypography::font(TextStyle::bodyMedium);
        for (int i = 0; i < _rows.size(); ++i) {
            const QRect row = rowRect(i);
            // Rows outside the exposed part are skipped, so scrolling or a partial update does not
            // draw the whole list.
            if (!row.intersects(event->rect())) {
                continue;
            }
            const PaletteItem& item = _items->at(i);
            const bool selected = i == _selected;
            // Drawn first so that the tint and the 2 px accent bar lie beneath the icon and text.
            if (selected) {
                p.fillRect(row, c.pressedOverlay);
                p.fillRect(QRect(row.left(), row.top(), 2, row.height()), c.accent);
            }
            int x = kSide;
            Icons::paint(p, QRectF(x, row.center().y() - 7 + 0.5, 14, 14), item.icon,
                         selected ? c.accent : c.textSecondary);
            x += 14 + 12;
            // QRect::right() is the last pixel inside, hence the + 1 below. In a row 560 px wide
            // right is 543; a cap 40 px wide spans 504 to 543, and the title gets x = 42 up to
            // 492, that is 450 px.
            int right = row.right() - kSide;
            if (!item.hint.isEmpty()) {
                const QSize cap = KeyCap::sizeFor(item.hint, {});
                const QRect capRect(right - cap.width() + 1, row.center().y() - cap.height() / 2, cap.width(), cap.height());
                KeyCap::paint(p, capRect, item.hint, {}, c);
                right = capRect.left() - 12;
            }
            p.setFont(titleFont);
            p.setPen(selected ? c.textPrimary : c.textSecondary);
            // Clamped because a wide cap in a narrow row could push the right edge past the start
            // of the title.
            const QRect textRect(x, row.top(), std::max(0, right - x), row.height());
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(titleFont).elidedText(item.title, Qt::ElideRight, textRect.width()));
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // A release over a header or the padding hits no row and does nothing.
        for (int i = 0; i < _rows.size(); ++i) {
            if (rowRect(i).contains(event->position().toPoint())) {
                _onTap(i);
                // Leaves at once, since the tap may close the dialog and with it this list.
                return;
            }
        }
    }

private:
    struct Header {
        int y;
        QString label;
    };

    std::function<void(int)> _onTap;
    // Borrowed from the palette, which owns the entries; null before the first setRows().
    const QList<PaletteItem>* _items = nullptr;
    QList<QRect> _rows;
    QList<Header> _headers;
    int _selected = 0;
    int _height = 0;
    mutable PaintedItems _interfaces;
};

namespace {

using PaletteListAccessible = PaintedListOf<PaletteResultList, QAccessible::List, &PaletteResultList::rowCount,
                                            &PaletteResultList::rowInterface, &PaletteResultList::selectedRowInterface>;

} // namespace

PaletteResultList::PaletteResultList(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap))
{
    // Registered before the name is set, since a name change can already make Qt create and cache
    // the accessible interface.
    installAccessibleFactory(PaletteListAccessible::factory);
    repaintOnThemeChange(this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Results"));
}

CommandPalette::CommandPalette(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    markAsDialog(this);
    setAccessibleName(QStringLiteral("Search or jump to"));
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("commandPalette"));
    setMaximumWidth(maxWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    // Inside the 1 px border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* search = new QWidget(this);
    search->setFixedHeight(kSearchRowHeight);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(kSide, 0, kSide, 0);
    searchRow->setSpacing(0);
    searchRow->addWidget(new GlyphView(QStringLiteral("search"), 15, &HalvoColors::textMuted, QSize(15, 15), search));
    searchRow->addSpacing(12);
    _queryController = new QLineEdit(search);
    _queryController->setPlaceholderText(QStringLiteral("Search or jump to"));
    _queryController->setAccessibleName(_queryController->placeholderText());
    _queryController->setFrame(false);
    _queryController->setTextMargins(0, 0, 0, 0);
    const QFont large = AppTypography::font(TextStyle::bodyLarge);
    _queryController->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:focus { border: none; background: transparent;"
                                                   " padding: 0px; font-size: %1px; }")
                                        .arg(large.pixelSize()));
    // Lets eventFilter() take the arrows and Return before the line edit sees them.
    _queryController->installEventFilter(this);
    searchRow->addWidget(_queryController, 1);
    searchRow->addSpacing(12);
    searchRow->addWidget(new KeyCap(QStringLiteral("esc"), search));
    column->addWidget(search);
    column->addWidget(new Divider(Qt::Horizontal, this));

    // Stores the clicked row as the selection first, because _run() reads the index from there.
    _list = new PaletteResultList([this](int index) {
        _selectedIndex = index;
        _run(_shown);
    });
    markDrivenBy(_list, _queryController);
    _scrollController = bareScrollArea(_list, this);
    // Ignoring the vertical hint lets the list shrink below its full height and scroll instead of
    // forcing the dialog to grow.
    _scrollController->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    column->addWidget(_scrollController, 1);

    _empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(kSide, kEmptyPadding, kSide, kEmptyPadding);
    _emptyLabel = new TextLabel(TextStyle::bodySmall, nullptr, _empty);
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setWordWrap(true);
    emptyColumn->addWidget(_emptyLabel);
    column->addWidget(_empty);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("paletteFooter"));
    footer->setFixedHeight(kFooterHeight);
    auto* footerRow = new QHBoxLayout(footer);
    // The 1 px at the top leaves room for the border line that paintEvent() draws there.
    footerRow->setContentsMargins(kSide, 1, kSide, 0);
    footerRow->setSpacing(0);
    auto words = [footer](const QString& text) {
        return new TextLabel(text, TextStyle::bodySmall, &HalvoColors::textMuted, footer);
    };
    footerRow->addWidget(new KeyCap(QStringLiteral("\u2191"), footer));
    footerRow->addSpacing(4);
    footerRow->addWidget(new KeyCap(QStringLiteral("\u2193"), footer));
    footerRow->addSpacing(8);
    footerRow->addWidget(words(QStringLiteral("navigate")));
    footerRow->addSpacing(16);
    footerRow->addWidget(new KeyCap(QStringLiteral("\u21B5"), footer));
    footerRow->addSpacing(8);
    footerRow->addWidget(words(QStringLiteral("open")));
    footerRow->addStretch(1);
    _count = new TextLabel(TextStyle::bodySmall, nullptr, footer);
    footerRow->addWidget(_count);
    column->addWidget(footer);

    connect(_queryController, &QLineEdit::textChanged, this, &CommandPalette::onQueryChanged);
    _queryController->setFocus(Qt::OtherFocusReason);
    // The field is still empty and has sent no textChanged, so the first list has to be filled by
    // hand.
    rebuild();
}

QString CommandPalette::footerCount() const { return _count->text(); }

// The label's text is set on each rebuild, even when there are matches, so the getter checks for
// rows first.
QString CommandPalette::emptyText() const { return _shown.isEmpty() ? _emptyLabel->text() : QString(); }

QRect CommandPalette::rowRect(int index) const
{
    // Mapped from the scrolled list, so a row that is scrolled out of view gives a rectangle
    // outside the visible area.
    const QRect inList = _list->rowRect(index);
    return inList.isNull() ? QRect() : QRect(_list->mapTo(this, inList.topLeft()), inList.size());
}

QWidget* CommandPalette::resultList() const { return _list; }

QStringList CommandPalette::sectionLabels() const { return _list->labels(); }

QSize CommandPalette::sizeHint() const
{
    const int body = _shown.isEmpty() ? _empty->sizeHint().height() : _list->contentHeight();
    // The 2 is the border above and below, the 1 the divider. Three rows under one 29 px header
    // make a body of 131, so the height is 2 + 44 + 1 + 131 + 32 = 210.
    return QSize(maxWidth, 2 + kSearchRowHeight + 1 + body + kFooterHeight);
}

void CommandPalette::onQueryChanged(const QString& text)
{
    _query = text;
    // Reset before the rebuild, which passes the index on to the list: new results start at the
    // first row.
    _selectedIndex = 0;
    rebuild();
}

void CommandPalette::rebuild()
{
    // The sources are read here, not watched, so a change made while the palette is open shows
    // after the next keystroke. The assignment replaces the entries the list points to, and
    // setRows() must follow directly so that its rows match them.
    _shown = paletteResults(paletteItems(_container), _query);
    _list->setRows(&_shown, _selectedIndex);
    const bool none = _shown.isEmpty();
    _emptyLabel->setText(QStringLiteral("No matches for \"") + _query + QStringLiteral("\""));
    // Seen in place of the list, where the focus is not; said once the typing pauses.
    if (none) {
        announce(this, _emptyLabel->text(), Announced::state);
    }
    _scrollController->setVisible(!none);
    _empty->setVisible(none);
    _count->setText(QString::number(_shown.size()));
    // Back to the top for new results; _move() scrolls to its row again afterwards.
    _scrollController->verticalScrollBar()->setValue(0);
    // sizeHint() depends on the rows, so the layout has to ask for it again.
    updateGeometry();
}

void CommandPalette::_move(int step, int count)
{
    if (count == 0) {
        return;
    }
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // count: from row 0 of 5, step -1 gives (-1 + 5) % 5 = 4, and from row 4, step 1 gives 0.
    _selectedIndex = ((_selectedIndex + step) % count + count) % count;
    // A rebuild, as a keystroke does: the sources are read afresh.
    rebuild();
    _list->setSelected(_selectedIndex);
    const QRect row = _list->rowRect(_selectedIndex);
    // A margin of one row height around the row's centre keeps the whole row in view with about
    // half a row to spare on either side.
    _scrollController->ensureVisible(0, row.center().y(), 0, kRowHeight);
}

void CommandPalette::_run(const QList<PaletteItem>& shown)
{
    if (shown.isEmpty()) {
        return;
    }
    // The index can lie past the end when a rebuild returned fewer entries than the move counted
    // on.
    const int index = std::clamp(_selectedIndex, 0, int(shown.size()) - 1);
    // Copied, as closing the route may destroy this palette together with _shown. For the same
    // reason no member is used after the close.
    const std::function<void()> action = shown.at(index).run;
    // Closed before the action, so that a jump can give the focus to the new screen rather than
    // compete with the dialog. There is no route when the widget is not shown in a dialog.
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
    // An entry may have no action, and calling an empty std::function throws.
    if (action) {
        action();
    }
}

// Returning true keeps the key from the line edit; other keys and combinations with a modifier go
// on to it as usual.
bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _queryController && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad flag, on macOS as a rule, and would otherwise fail the
        // test for no modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
                _move(1, int(_shown.size()));
                return true;
            case Qt::Key_Up:
                _move(-1, int(_shown.size()));
                return true;
            case Qt::Key_Return:
                _run(_shown);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the 1 px pen covers whole pixels instead of blurring over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = roundedPath(box, 12);
    p.fillPath(shape, c.surfaceRaised);
    // The footer's fill and top border, clipped to the box's rounded corners.
    p.save();
    p.setClipPath(shape);
    // Starts where the footer widget does and reaches 1 px further down, under the bottom border.
    const QRectF footer(0, height() - 1 - kFooterHeight, width(), kFooterHeight + 1);
    p.fillRect(footer, c.surface);
    p.fillRect(QRectF(0, footer.top(), width(), 1), c.border);
    p.restore();
    // Stroked last, so the fills do not cover the outline.
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace detail

QCoro::Task<> showCommandPalette(QWidget* context, state::Container& container)
{
    if (container.read(paletteOpenProvider.ref()).value()) {
        co_return;
    }
    // Set before the await, so a second call made while the dialog is open returns at the check
    // above.
    container.read(paletteOpenProvider.ref()).set(true);
    // The container may be gone by the time the dialog closes; the reference must not be used
    // after the await, so the flag is reset through this pointer.
    QPointer<state::Container> guard(&container);
    DialogOptions options;
    options.verticalAlignment = -0.55;
    options.keepsTop = true;
    try {
        co_await showDialog(context, new detail::CommandPalette(container), options);
    } catch (...) {
        // A failure must clear the flag as well, or no palette could be opened again; the
        // exception then goes on to the caller.
        if (guard) {
            guard->read(paletteOpenProvider.ref()).set(false);
        }
        throw;
    }
    if (guard) {
        guard->read(paletteOpenProvider.ref()).set(false);
    }
}

} // namespace ostrim
