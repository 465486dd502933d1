/*
 * Shows one channel category as a header row above a column of channel tiles that can be folded
 * away. setCategory and toggle both end in rebuildTiles, which matches the tiles, kept by channel
 * id, to the category and the fold state. Mouse clicks and the keyboard actions registered with
 * KeyboardList lead to the same toggle and the same create dialog.
 */
#include "features/channels/presentation/category_section.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/router/router_lookup.h"
#include "core/theme/halvo_colors.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim::detail {

namespace {

// The header row: the whole row folds the section; the plus button takes its own clicks.
class SectionHeader : public QWidget {
public:
    SectionHeader(CategorySection* section, QWidget* parent) : QWidget(parent), _section(section)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must happen inside the row, so a press can be called off by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _section->toggle();
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        if (KeyboardList::showsFocusMark(this)) {
            const HalvoColors& c = HalvoColorsContext::colors(this);
            QPainter p(this);
            // The inset leaves out most of the row's top margin of 16: on a header 200 wide and 36
            // high the mark spans x 4 to 196 and y 12 to 36.
            paintFocusMark(p, QRectF(rect()).adjusted(4, 12, -4, 0), 4, focusMarkColor(c, c.surface, c.surface));
        }
    }

private:
    CategorySection* _section;
};

} // namespace

CategorySection::CategorySection(state::Container& container, RouterLink* link, QString serverId,
                                 ChannelCategory category, QWidget* parent)
    : QWidget(parent), _container(container), _link(link), _serverId(std::move(serverId)), _category(std::move(category))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new SectionHeader(this, this);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(8, 16, 8, 4);
    row->setSpacing(2);
    auto* chevron = new GlyphView(QStringLiteral("expand_more"), 16, &HalvoColors::textMuted, QSize(16, 16), _header);
    // The object names matter: toggle and setCategory find the chevron and the name label by them,
    // as no member holds either.
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addWidget(chevron);
    auto* name = new ElidedLabel(QString(), TextStyle::labelSmall, &HalvoColors::textMuted, _header);
    name->setObjectName(QStringLiteral("categoryName"));
    // The stretch of 1 gives the name the spare width, which keeps the plus button at the right
    // edge.
    row->addWidget(name, 1);
    auto* plus = new IconButton(QStringLiteral("add"), 16, &HalvoColors::textMuted, QSize(16, 16),
                                QStringLiteral("Create Channel"), _header);
    _plus = plus;
    // The category id is read at the click, so the dialog gets the current one even after
    // setCategory.
    connect(plus, &QAbstractButton::clicked, this, [this] {
        showCreateChannelDialog(this, _container, _serverId, _category.id);
    });
    row->addWidget(plus);
    column->addWidget(_header);
    // The header folds, its plus button creates; both are stops of the pane's arrow walk.
    KeyboardList::markRow(_header, {.role = QAccessible::PushButton,
                                    .activate = [this] { toggle(); },
                                    .expanded = [this] { return _expanded; }});
    // click() emits clicked, so the keyboard opens the dialog through the connection made above.
    KeyboardList::markRow(plus, {.role = QAccessible::PushButton, .activate = [plus] { plus->click(); }});
    _tileLayout = new QVBoxLayout;
    _tileLayout->setContentsMargins(0, 0, 0, 0);
    _tileLayout->setSpacing(0);
    column->addLayout(_tileLayout);
    // Must come last: it needs the named label, _plus and _tileLayout. Assigning _category to
    // itself changes nothing; the call is made for the texts and the first tiles.
    setCategory(_category);
}

bool CategorySection::isBranches() const { return isBranchesCategory(_category.name); }

void CategorySection::setCategory(const ChannelCategory& category)
{
    _category = category;
    // Upper case is for the eye; the accessible name below keeps the category's own spelling.
    _header->findChild<ElidedLabel*>(QStringLiteral("categoryName"))->setText(category.name.toUpper());
    _header->setAccessibleName(category.name);
    // The five plus buttons of a pane are told apart by their category.
    _plus->setAccessibleName(QStringLiteral("Create channel in ") + category.name);
    rebuildTiles();
}

void CategorySection::toggle()
{
    _expanded = !_expanded;
    // Deleted at once, not later: this takes the old glyph out of the layout, and leaves a single
    // child named "chevron" for the next toggle to find.
    delete _header->findChild<GlyphView*>(QStringLiteral("chevron"));
    auto* chevron = new GlyphView(_expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), 16,
                                  &HalvoColors::textMuted, QSize(16, 16), _header);
    chevron->setObjectName(QStringLiteral("chevron"));
    static_cast<QHBoxLayout*>(_header->layout())->insertWidget(0, chevron);
    rebuildTiles();
    // Comes after _expanded has changed, so the expanded callback given to markRow reports the new
    // state.
    KeyboardList::rowChanged(_header);
}

void CategorySection::rebuildTiles()
{
    // Folded, the section has no tiles: nothing of them watches or loads.
    QStringList order;
    if (_expanded) {
        for (const Channel& channel : _category.channels) {
            order << channel.id;
            // A tile that exists for this id is kept and given the new record, so an update of the
            // category does not recreate the widgets of channels that stay.
            if (ChannelTile* tile = _tiles.value(channel.id)) {
                tile->setChannel(channel, isBranches());
            } else {
                _tiles.insert(channel.id, new ChannelTile(_container, _link, _serverId, channel, isBranches(), this));
            }
        }
    }
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        // When folded, order is empty and every tile goes.
        if (!order.contains(it.key())) {
            delete it.value().data();
            // erase returns the next entry, so the iterator must not be advanced again on this
            // path.
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    // addWidget appends, so the tiles are all taken out before any goes back. If a, b becomes b,
    // c, a, the column is emptied and then filled in that order; otherwise kept tiles could hold
    // their old places.
    for (const QString& id : order) {
        _tileLayout->removeWidget(_tiles.value(id));
    }
    for (const QString& id : order) {
        _tileLayout->addWidget(_tiles.value(id));
        // A child made after its parent became visible starts hidden, which is the case for tiles
        // added by a later rebuild or by unfolding.
        _tiles.value(id)->show();
    }
}

// Walks the layout because that is where the display order is kept; a folded section gives an
// empty list.
QList<ChannelTile*> CategorySection::tiles() const
{
    QList<ChannelTile*> out;
    for (int i = 0; i < _tileLayout->count(); ++i) {
        if (auto* tile = qobject_cast<ChannelTile*>(_tileLayout->itemAt(i)->widget())) {
            out << tile;
        }
    }
    return out;
}

} // namespace ostrim::detail
