#include "shared/widgets/row_stack.h"

#include <algorithm>

namespace ostrim {

// Stores row heights and works out tops on demand. Changes lower the mark `_stale`, and reads go
// through restack, which brings tops up to date from that mark. Tops before the mark can be relied
// on, later ones cannot.
void RowStack::reset(int count, int start)
{
    _heights.fill(0, std::max(0, count));
    _start = start;
    _stale = 0;
}

void RowStack::setHeight(int index, int height)
{
    if (_heights.at(index) != height) {
        _heights[index] = height;
        // A row's own top does not depend on its height, so staleness begins at the next row.
        _stale = std::min(_stale, index + 1);
    }
}

void RowStack::move(int from, int to)
{
    _heights.move(from, to);
    // Moving 5 to 2 shifts the rows from 2 on; those above keep their tops.
    _stale = std::min({_stale, from, to});
}

void RowStack::setStart(int start)
{
    if (start != _start) {
        _start = start;
        _stale = 0;
    }
}

void RowStack::restack(int upTo) const
{
    const int n = count();
    if (_tops.size() != n) {
        _tops.resize(n);
        _stale = 0;
    }
    // Only as far as asked: a row in view is placed without placing all below it.
    const int last = std::min(upTo, n - 1);
    if (_stale > last) {
        return;
    }
    // Resumes below the last good row. From a start of 10, heights 20 and 30 give tops 10 and 30.
    int y = _stale > 0 ? _tops.at(_stale - 1) + _heights.at(_stale - 1) : _start;
    for (int i = _stale; i <= last; ++i) {
        _tops[i] = y;
        y += _heights.at(i);
    }
    _stale = last + 1;
}

int RowStack::top(int index) const
{
    restack(index);
    return _tops.at(index);
}

int RowStack::end() const
{
    if (_heights.isEmpty()) {
        return _start;
    }
    return top(count() - 1) + _heights.last();
}

int RowStack::rowAt(int y) const
{
    restack(count() - 1);
    // Finds the first top beyond `y` and steps back one: with tops 10 and 30, 30 gives row 1, and
    // 5 would give -1, raised to 0.
    const auto it = std::upper_bound(_tops.cbegin(), _tops.cend(), y);
    return std::max(0, int(it - _tops.cbegin()) - 1);
}

} // namespace ostrim
