#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "shared/models/channel.h"

class QVBoxLayout;
class QAbstractButton;

namespace ostrim {

class RouterLink;

namespace detail {

class ChannelTile;

// One category of the channel pane: a header that folds the section, with a plus button
// that creates a channel in it, and one tile per channel while unfolded. The fold lives
// only as long as the section.
class CategorySection : public QWidget {
    Q_OBJECT
public:
    CategorySection(state::Container& container, RouterLink* link, QString serverId, ChannelCategory category,
                    QWidget* parent = nullptr);

    const ChannelCategory& category() const { return _category; }
    void setCategory(const ChannelCategory& category);
    bool isExpanded() const { return _expanded; }
    void toggle();
    // The tiles on screen, in the category's order; none while folded.
    QList<ChannelTile*> tiles() const;
    QWidget* header() const { return _header; }
    QAbstractButton* plusButton() const { return _plus; }
    bool isBranches() const;

private:
    void rebuildTiles();

    state::Container& _container;
    QPointer<RouterLink> _link;
    QString _serverId;
    ChannelCategory _category;
    bool _expanded = true;
    QWidget* _header;
    QAbstractButton* _plus;
    QVBoxLayout* _tileLayout;
    QHash<QString, QPointer<ChannelTile>> _tiles;
};

} // namespace detail
} // namespace ostrim
