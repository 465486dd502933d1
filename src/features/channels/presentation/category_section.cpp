#include "features/channels/presentation/category_section.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/router/router_lookup.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/kit_style.h"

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
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _section->toggle();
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
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addWidget(chevron);
    auto* name = new ElidedLabel(QString(), TextStyle::labelSmall, &HalvoColors::textMuted, _header);
    name->setObjectName(QStringLiteral("categoryName"));
    row->addWidget(name, 1);
    auto* plus = new IconButton(QStringLiteral("add"), 16, &HalvoColors::textMuted, QSize(16, 16),
                                QStringLiteral("Create Channel"), _header);
    _plus = plus;
    connect(plus, &QAbstractButton::clicked, this, [this] {
        showCreateChannelDialog(this, _container, _serverId, _category.id);
    });
    row->addWidget(plus);
    column->addWidget(_header);
    _tileLayout = new QVBoxLayout;
    _tileLayout->setContentsMargins(0, 0, 0, 0);
    _tileLayout->setSpacing(0);
    column->addLayout(_tileLayout);
    setCategory(_category);
}

bool CategorySection::isBranches() const { return _category.name.toUpper() == QLatin1String("BRANCHES"); }

void CategorySection::setCategory(const ChannelCategory& category)
{
    _category = category;
    _header->findChild<ElidedLabel*>(QStringLiteral("categoryName"))->setText(category.name.toUpper());
    rebuildTiles();
}

void CategorySection::toggle()
{
    _expanded = !_expanded;
    delete _header->findChild<GlyphView*>(QStringLiteral("chevron"));
    auto* chevron = new GlyphView(_expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), 16,
                                  &HalvoColors::textMuted, QSize(16, 16), _header);
    chevron->setObjectName(QStringLiteral("chevron"));
    static_cast<QHBoxLayout*>(_header->layout())->insertWidget(0, chevron);
    rebuildTiles();
}

void CategorySection::rebuildTiles()
{
    // Folded, the section has no tiles: nothing of them watches or loads.
    QStringList order;
    if (_expanded) {
        for (const Channel& channel : _category.channels) {
            order << channel.id;
            if (ChannelTile* tile = _tiles.value(channel.id)) {
                tile->setChannel(channel, isBranches());
            } else {
                _tiles.insert(channel.id, new ChannelTile(_container, _link, _serverId, channel, isBranches(), this));
            }
        }
    }
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (!order.contains(it.key())) {
            delete it.value().data();
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : order) {
        _tileLayout->removeWidget(_tiles.value(id));
    }
    for (const QString& id : order) {
        _tileLayout->addWidget(_tiles.value(id));
        _tiles.value(id)->show();
    }
}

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
