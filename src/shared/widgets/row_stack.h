#pragma once

#include <QList>

namespace ostrim {

// Where the rows of a list stand when they are stacked one under another from their heights
// (the lists that place only what is in view). A change of height moves the rows below it,
// restacked when a top is next asked for and only from the first row changed; the row at a
// height is found by a search. A top is placed only as far down as it is asked for.
class RowStack {
public:
    // `count` rows of no height, the first at `start`.
    void reset(int count, int start = 0);
    int count() const { return int(_heights.size()); }
    int height(int index) const { return _heights.at(index); }
    void setHeight(int index, int height);
    // The row at `from` goes to `to`, with its height.
    void move(int from, int to);
    // Where the first row starts.
    void setStart(int start);

    int top(int index) const;
    // Below the last row (the start while there is none).
    int end() const;
    // The last row that starts at or above `y`: the first whose bottom may reach below it;
    // 0 for none.
    int rowAt(int y) const;

private:
    void restack(int upTo) const;

    QList<int> _heights;
    mutable QList<int> _tops;
    // The tops from here on are out of date.
    mutable int _stale = 0;
    int _start = 0;
};

} // namespace ostrim
