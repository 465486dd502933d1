/*
 * Holds the messages newest first, with a height for each row and the layouts made so far, kept by
 * id. Heights start as estimates and become real in measure(); _bottoms adds them up from the
 * bottom of the list, so entry i is where row i begins and the last entry is the full height.
 * After heights change through measure(), recomputeBottoms() has to run before rowsIn() is asked
 * again. _indexById counts from the oldest message, which keeps its entries valid when new ones
 * are prepended.
 */
#include "features/messages/presentation/message_list_rows.h"

#include <algorithm>
#include <iterator>

#include "features/messages/message_format.h"

namespace ostrim::detail {

MessageListRows::MessageListRows(MakeLayout make, Estimate estimate) : _make(std::move(make)), _estimate(std::move(estimate))
{
    recomputeBottoms();
}

std::pair<int, int> MessageListRows::rowsIn(int from, int to) const
{
    if (_rows.empty() || to <= from) {
        return {0, -1};
    }
    // First row whose top lies above `from`, last whose bottom lies below `to`.
    auto firstIt = std::upper_bound(_bottoms.begin() + 1, _bottoms.end(), from);
    // With bottoms 10, 50, 90, 150, the range 50 to 120 gives rows 1 and 2: row 0 ends exactly at
    // 50 and is left out. A range wholly above or below the rows gives a first greater than the
    // last, so a loop over it does nothing.
    const int first = int(firstIt - _bottoms.begin()) - 1;
    auto lastIt = std::lower_bound(_bottoms.begin(), _bottoms.end() - 1, to);
    const int last = int(lastIt - _bottoms.begin()) - 1;
    return {std::max(0, first), std::min(int(_rows.size()) - 1, last)};
}

MessageListRows::Replaced MessageListRows::replace(MessageList messages)
{
    Replaced replaced{std::move(_messages), {}};
    const MessageList& previous = replaced.previous;
    const std::vector<Row> previousRows = std::move(_rows);
    _messages = std::move(messages);
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        // Done before the comparison below: the old records already carry the own picture, and the
        // new ones must too, or they could differ for that alone.
        showOwnPicture(i);
    }
    QHash<QString, int> before;
    before.reserve(previous.size());
    for (int j = 0; j < int(previous.size()); ++j) {
        // For an id listed twice the later, older entry overwrites the first, here and in
        // _indexById.
        before.insert(previous.at(j).id, j);
    }
    _rows.clear();
    _rows.reserve(size_t(_messages.size()));
    _indexById.clear();
    _indexById.reserve(_messages.size());
    for (int i = 0; i < int(_messages.size()); ++i) {
        const Message& m = _messages.at(i);
        const bool grouped = isGroupedAt(_messages, i, _compact, _windowMinutes);
        const int j = before.value(m.id, -1);
        Row row{0, false, grouped};
        // An unchanged row keeps its height and its measured flag. Layouts are not touched here;
        // hasCurrentLayout() finds the outdated ones when they are next needed.
        if (j >= 0 && previousRows[size_t(j)].grouped == grouped && previous.at(j) == m) {
            row = previousRows[size_t(j)];
        } else {
            // A changed row keeps its old height until it is laid out again, so nothing jumps
            // more than the change itself.
            row.height = j >= 0 ? previousRows[size_t(j)].height : _estimate(m, grouped);
            // Rows that are new, or differ only in grouping, are not reported as changed.
            if (j >= 0 && !(previous.at(j) == m)) {
                replaced.changed << m.id;
            }
        }
        _rows.push_back(row);
        _indexById.insert(m.id, int(_messages.size()) - 1 - i);
    }
    recomputeBottoms();
    return replaced;
}

int MessageListRows::prepend(const MessageList& newest)
{
    const int added = int(newest.size());
    _messages.prepend(newest);
    for (int i = 0; i < added; ++i) {
        showOwnPicture(i);
    }
    // The older rows keep their layout, grouping (it looks only at the older neighbour) and
    // place from the oldest end; only the new rows are measured.
    std::vector<Row> fresh;
    fresh.reserve(size_t(added));
    int addedHeight = 0;
    for (int i = 0; i < added; ++i) {
        const Message& m = _messages.at(i);
        const bool grouped = isGroupedAt(_messages, i, _compact, _windowMinutes);
        fresh.push_back(Row{_estimate(m, grouped), false, grouped});
        addedHeight += fresh.back().height;
        // An id listed twice is known by its oldest row, as in replace().
        if (!_indexById.contains(m.id)) {
            _indexById.insert(m.id, int(_messages.size()) - 1 - i);
        }
    }
    _rows.insert(_rows.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    _bottoms.insert(_bottoms.begin() + 1, size_t(added), 0);
    for (size_t i = 1; i < _bottoms.size(); ++i) {
        // New rows are summed from the bottom and old ones shifted: bottoms 10, 50, 90 with a new
        // row of 30 become 10, 40, 80, 120. The sum returned is how far the old rows moved up.
        _bottoms[i] = i <= size_t(added) ? _bottoms[i - 1] + _rows[i - 1].height : _bottoms[i] + addedHeight;
    }
    return addedHeight;
}

bool MessageListRows::setGrouping(bool compact, qint64 windowMinutes)
{
    if (compact == _compact && windowMinutes == _windowMinutes) {
        return false;
    }
    // Rows already held keep their grouping until the next replace() works it out again.
    _compact = compact;
    _windowMinutes = windowMinutes;
    return true;
}

bool MessageListRows::setOwnPicture(const OwnPicture& picture)
{
    if (picture == _ownPicture) {
        return false;
    }
    _ownPicture = picture;
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        showOwnPicture(i);
    }
    return true;
}

void MessageListRows::showOwnPicture(qsizetype index)
{
    if (!_ownPicture.userId) {
        return;
    }
    const Message& shown = _messages.at(index);
    const bool own = shown.authorId == *_ownPicture.userId && shown.authorAvatarUrl != _ownPicture.avatarUrl;
    const bool ownReply = shown.replyTo && shown.replyTo->authorId == *_ownPicture.userId
                          && shown.replyTo->authorAvatarUrl != _ownPicture.avatarUrl;
    if (!own && !ownReply) {
        return;
    }
    // The records are shared with the holder: the changed one is a copy.
    Message changed = shown;
    if (own) {
        changed.authorAvatarUrl = _ownPicture.avatarUrl;
    }
    if (ownReply) {
        // The replied-to message is shared as well, so it needs a copy of its own; writing through
        // the pointer would change it for its other holders.
        auto replied = std::make_shared<Message>(*changed.replyTo);
        replied->authorAvatarUrl = _ownPicture.avatarUrl;
        changed.replyTo = std::move(replied);
    }
    _messages.replace(index, std::move(changed));
}

const MessageRow* MessageListRows::layout(int index) const
{
    // Callers pass the index of a row that was not found straight in and rely on null. The layout
    // returned may be outdated, as only its presence is checked.
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    const auto it = _layouts.find(id(index));
    return it == _layouts.end() ? nullptr : it->second.get();
}

bool MessageListRows::hasCurrentLayout(int index, int width) const
{
    // The index must be valid, unlike in layout().
    const Row& row = _rows[size_t(index)];
    const auto it = _layouts.find(id(index));
    return it != _layouts.end() && it->second->width() == width && it->second->isGrouped() == row.grouped
           && it->second->message() == _messages.at(index);
}

MessageRow* MessageListRows::layoutFor(int index, int width)
{
    if (hasCurrentLayout(index, width)) {
        return _layouts.find(id(index))->second.get();
    }
    std::unique_ptr<MessageRow> made = _make(_messages.at(index), _rows[size_t(index)].grouped, width);
    ++_layoutsMade;
    MessageRow* raw = made.get();
    // The old layout is destroyed here, so pointers to it from earlier calls must not be used
    // after this. The row's height stays as it was until measure().
    _layouts[id(index)] = std::move(made);
    return raw;
}

bool MessageListRows::measure(int index, int width)
{
    const int h = layoutFor(index, width)->height();
    Row& row = _rows[size_t(index)];
    row.measured = true;
    // True when the height changed: from 40 to 52 gives true, a second call false. _bottoms is
    // left to the caller, so that many rows can be measured before one recompute.
    return std::exchange(row.height, h) != h;
}

void MessageListRows::recomputeBottoms()
{
    _bottoms.resize(_rows.size() + 1);
    _bottoms[0] = kBottomPadding;
    for (size_t i = 0; i < _rows.size(); ++i) {
        _bottoms[i + 1] = _bottoms[i] + _rows[i].height;
    }
}

void MessageListRows::forgetLayouts()
{
    _layouts.clear();
    for (Row& r : _rows) {
        // Heights stay as the best guess until the rows are measured again, so the list keeps its
        // length.
        r.measured = false;
    }
}

bool MessageListRows::forgetLayoutsIf(const std::function<bool(const QString& id, const MessageRow& row)>& drop)
{
    bool dropped = false;
    for (auto it = _layouts.begin(); it != _layouts.end();) {
        const bool goes = drop(it->first, *it->second);
        dropped |= goes;
        // Erasing gives the next entry, so the walk goes on safely. Heights and measured flags
        // stay, since a dropped layout does not make its height wrong.
        it = goes ? _layouts.erase(it) : std::next(it);
    }
    return dropped;
}

} // namespace ostrim::detail
