#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QStringList>

#include "features/github/pull_request_data.h"
#include "shared/widgets/painted_list.h"

namespace ostrim {

// The open pull requests, one painted tile each in the received order, the highlighted one
// filled; a click calls back with the tile's number. Up and Down (Home, End, Page Up, Page
// Down) move the keyboard between the tiles, Space or Return opens the focused one. A screen
// reader hears each tile as an item of the list, named by its number and title and selected
// while it is the one shown.
class PrList : public PaintedList {
    Q_OBJECT
public:
    PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
           QWidget* parent = nullptr);

    void setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted);
    const QList<PullRequest>& pulls() const { return _pulls; }
    std::optional<qint64> highlighted() const { return _highlighted; }
    // The title as the tile shows it (at most two lines, cut with an ellipsis).
    QStringList titleLines(int index) const;

    QString rowText(int index, QAccessible::Text t) const override;
    std::optional<bool> rowSelected(int index) const override;

protected:
    void layOutRows(int width) override;
    int rowHeight(int index) const override;
    void paintUnder(QPainter& p, const QRect& exposed) override;
    void paintRow(QPainter& p, int index, const QRect& tile) override;
    void rowChosen(int index) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Tile {
        int height = 0;
        QStringList title;
        // Whether the title or the branches line is cut short.
        bool cut = false;
    };

    QList<PullRequest> _pulls;
    QList<Tile> _tiles;
    std::optional<qint64> _highlighted;
    std::function<void(qint64)> _onSelect;
};

} // namespace ostrim
