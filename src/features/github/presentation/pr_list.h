#pragma once

#include <functional>
#include <optional>

#include <QAbstractScrollArea>
#include <QList>

#include "features/github/pull_request_data.h"

namespace ostrim {

// The open pull requests, one painted tile each in the received order, the highlighted one
// filled; a click calls back with the tile's number.
class PrList : public QAbstractScrollArea {
    Q_OBJECT
public:
    PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
           QWidget* parent = nullptr);

    void setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted);
    const QList<PullRequest>& pulls() const { return _pulls; }
    std::optional<qint64> highlighted() const { return _highlighted; }
    // In viewport coordinates.
    QRect tileRect(int index) const;
    // The title as the tile shows it (at most two lines, cut with an ellipsis).
    QStringList titleLines(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Tile {
        int top = 0;
        int height = 0;
        QStringList title;
    };
    void relayout();
    int tileAt(QPoint viewportPos) const;

    QList<PullRequest> _pulls;
    QList<Tile> _tiles;
    std::optional<qint64> _highlighted;
    std::function<void(qint64)> _onSelect;
    int _hovered = -1;
};

} // namespace ostrim
