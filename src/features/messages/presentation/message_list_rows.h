#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "features/auth/signed_in_user.h"
#include "features/messages/presentation/message_row.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim::detail {

// The rows of the message list, newest first: the messages they show, each row's height (an
// estimate until it was laid out once) and place measured from the bottom, and the layouts
// of the rows that have one. It knows nothing of the screen: what is laid out, and when, is
// the caller's to say.
class MessageListRows {
public:
    static constexpr int kTopPadding = 16;
    static constexpr int kBottomPadding = 8;

    // Lays a message out at a width, and guesses the height of one not laid out yet.
    using MakeLayout = std::function<std::unique_ptr<MessageRow>(const Message&, bool grouped, int width)>;
    using Estimate = std::function<int(const Message&, bool grouped)>;

    MessageListRows(MakeLayout make, Estimate estimate);

    const MessageList& messages() const { return _messages; }
    int count() const { return int(_rows.size()); }
    bool empty() const { return _rows.empty(); }
    const QString& id(int index) const { return _messages.at(index).id; }
    // The row of a message, or -1.
    int indexOf(const QString& messageId) const
    {
        const auto it = _indexById.constFind(messageId);
        return it == _indexById.cend() ? -1 : int(_rows.size()) - 1 - *it;
    }
    bool contains(const QString& messageId) const { return _indexById.contains(messageId); }
    bool isGrouped(int index) const { return index >= 0 && index < count() && _rows[size_t(index)].grouped; }
    int height(int index) const { return _rows[size_t(index)].height; }
    // The content below a row (the rows newer than it and the padding); bottom(count()) is all of it.
    int bottom(int index) const { return _bottoms[size_t(index)]; }
    int contentHeight() const { return _bottoms.back() + kTopPadding; }
    // The first and last row between two distances from the bottom (first > last when none).
    std::pair<int, int> rowsIn(int from, int to) const;

    // The list now: rows whose message and grouping are unchanged keep their layout and
    // height, a changed row keeps its height until laid out again.
    struct Replaced {
        MessageList previous;
        QStringList changed; // the ids of the rows whose message changed
    };
    Replaced replace(MessageList messages);
    // `newest` (newest first) come in at the newest end; only their rows are made. The height added.
    int prepend(const MessageList& newest);
    // Whether the grouping changed (the caller then takes the list in again).
    bool setGrouping(bool compact, qint64 windowMinutes);
    // Whether the signed-in user's picture changed; it is shown on their messages at once.
    bool setOwnPicture(const OwnPicture& picture);

    // The row's layout while it has one, else nullptr.
    const MessageRow* layout(int index) const;
    // Whether the row's layout fits the message, its grouping and the width.
    bool hasCurrentLayout(int index, int width) const;
    MessageRow* layoutFor(int index, int width);
    // Lays the row out and takes its height; whether the height changed.
    bool measure(int index, int width);
    void recomputeBottoms();
    // Layouts go; the rows keep their heights until laid out again.
    void forgetLayouts();
    void forgetLayout(const QString& messageId) { _layouts.erase(messageId); }
    // Drops the layouts `drop` picks; whether any went.
    bool forgetLayoutsIf(const std::function<bool(const QString& id, const MessageRow& row)>& drop);
    int laidOutCount() const { return int(_layouts.size()); }
    // How many row layouts have been made so far: a row kept as it was adds none.
    int layoutsMade() const { return _layoutsMade; }

private:
    // Row i shows _messages.at(i).
    struct Row {
        int height = 0;
        bool measured = false;
        bool grouped = false;
    };

    void showOwnPicture(qsizetype index);

    MakeLayout _make;
    Estimate _estimate;
    MessageList _messages;
    std::vector<Row> _rows;
    std::vector<int> _bottoms; // _bottoms[i]: the content below row i (rows 0..i-1 and the padding)
    // Each row's place counted from the oldest end, which rows added at the newest end leave as it is.
    QHash<QString, int> _indexById;
    std::unordered_map<QString, std::unique_ptr<MessageRow>> _layouts; // by message id
    int _layoutsMade = 0;
    bool _compact = true;
    qint64 _windowMinutes = 2;
    OwnPicture _ownPicture;
};

} // namespace ostrim::detail
