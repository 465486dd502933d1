/*
 * Lays out the direct-message pane: a title bar, the Friends row and an area that switches between
 * the conversations and a notice for an empty list. refresh() runs at construction and on changes
 * of dmsProvider; it lets LazyListPane::follow() deal with the state first and fills the list only
 * when that returns true. Tiles are made on demand by callbacks handed to LazyList. The Friends
 * row and the tiles share one RouterLink, whose locationChanged signal makes them check again
 * whether they are active.
 */
#include "features/shell/presentation/dm_list_panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/router/router_lookup.h"
#include "shared/widgets/lazy_list.h"
#include "shared/widgets/lazy_list_pane.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/shell/presentation/dm_parts.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// The pane's title bar with the button that starts a new conversation.
class DmHeader : public QWidget {
public:
    DmHeader(std::function<void()> onNewDm, QWidget* parent) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(40);
        auto* row = new QHBoxLayout(this);
        // The bottom margin of 1 keeps the button clear of the border, which paintEvent() draws in
        // the last pixel row.
        row->setContentsMargins(16, 0, 8, 1);
        row->addStretch(1);
        auto* newDm = new detail::IconButton(QStringLiteral("add"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                                             QStringLiteral("New DM"), this);
        newDm->setObjectName(QStringLiteral("newDmButton"));
        connect(newDm, &QAbstractButton::clicked, this, std::move(onNewDm));
        row->addWidget(newDm);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
        p.setFont(AppTypography::font(TextStyle::titleSmall));
        p.setPen(c.textPrimary);
        p.drawText(rect().adjusted(16, 0, -16, -1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Direct messages"));
    }
};

} // namespace

DmListPanel::DmListPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container), _link(new RouterLink(this))
{
    detail::repaintOnThemeChange(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Shared by the header's button and the empty notice's button, so both start a conversation
    // the same way.
    const auto openSearch = [this] { showUserSearchDialog(this, _container); };
    column->addWidget(new DmHeader(openSearch, this));
    column->addSpacing(4);
    // The Friends entry and the conversations are one stop of the Tab chain, after the
    // header's button.
    auto* rows = new QWidget(this);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    new KeyboardList(rows);
    column->addWidget(rows, 1);
    _friends = new detail::FriendsNavRow(_link, rows);
    rowColumn->addWidget(_friends);

    _area = new LazyListPane(rows);
    _list = _area->list();
    _empty = new QWidget(_area);
    auto* empty = new QVBoxLayout(_empty);
    // This stretch and the one at the end take equal shares of the spare height and keep the
    // notice centred.
    empty->addStretch(1);
    empty->addWidget(new detail::GlyphView(QStringLiteral("chat_bubble_outline"), 48, &HalvoColors::textMuted, QSize(48, 48)),
                     0, Qt::AlignHCenter);
    empty->addSpacing(8);
    empty->addWidget(new detail::TextLabel(QStringLiteral("No direct messages yet"), TextStyle::bodySmall,
                                           &HalvoColors::textMuted),
                     0, Qt::AlignHCenter);
    empty->addSpacing(8);
    _newMessage = new detail::KitButton(QStringLiteral("New Message"), detail::ButtonKind::text, _empty);
    _newMessage->setGlyph(QStringLiteral("add"));
    connect(_newMessage, &QAbstractButton::clicked, this, openSearch);
    empty->addWidget(_newMessage, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    _area->addWidget(_empty);
    _list->setPadding(4, 8);
    // Focus goes to the rows through KeyboardList, so the list must not be a Tab stop of its own.
    _list->setFocusPolicy(Qt::NoFocus);
    rowColumn->addWidget(_area, 1);

    // Comes after the widgets that refresh() touches have been made. The direct call that follows
    // fills the pane from the state already there.
    _watch = _container.watch(dmsProvider.ref(), [this] { refresh(); });
    refresh();
}

QWidget* DmListPanel::shownArea() const { return _area->currentWidget(); }

QList<detail::DmTile*> DmListPanel::builtTiles() const
{
    QList<detail::DmTile*> tiles;
    for (int i = 0; i < _list->count(); ++i) {
        // The cast gives null for a null or foreign widget, and such rows are left out. The result
        // keeps the row order, but its positions are not row numbers.
        if (auto* t = qobject_cast<detail::DmTile*>(_list->widgetAt(i))) {
            tiles << t;
        }
    }
    return tiles;
}

void DmListPanel::refresh()
{
    const state::AsyncValue<QList<DmInfo>>& st = _container.read(dmsProvider.ref()).state();
    // Anything but true ends the refresh here, so value() below is read only for a state that
    // follow() has passed.
    if (!_area->follow(st, [this] { _container.read(dmsProvider.ref()).reload(); })) {
        return;
    }
    const QList<DmInfo> dms = st.value();
    if (dms.isEmpty()) {
        _area->setCurrentWidget(_empty);
        return;
    }
    LazyList::Items items;
    for (const DmInfo& dm : dms) {
        // Keys are conversation ids in the order of dms, so position i in the keys and dms.at(i)
        // in the callbacks mean the same conversation.
        items.keys << dm.id;
    }
    // The callbacks hold their own copy of the list, so an index keeps its meaning even after the
    // provider has moved on to another list. QList shares its data, which keeps the copies cheap.
    items.build = [this, dms](int i) -> QWidget* { return new detail::DmTile(_container, _link, dms.at(i)); };
    // The static cast relies on build above making nothing but DmTile objects.
    items.update = [dms](QWidget* w, int i) { static_cast<detail::DmTile*>(w)->setDm(dms.at(i)); };
    items.estimate = [](int) { return detail::DmTile::kHeight; };
    _list->setItems(std::move(items));
    _area->showList();
}

void DmListPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _link->router();
    // Emitted by hand so that the connected rows compare their location again whenever the pane is
    // shown, even if the route did not change in between.
    Q_EMIT _link->locationChanged();
}

void DmListPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).surface);
}

} // namespace ostrim
