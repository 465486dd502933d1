#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace ostrim::detail {

class MessageListKeyboard;
class MessageListPointer;
class MessageListRows;
class MessageListScroll;
class RowPictures;

// The paint of the list: the rows under the part asked for, the text selected, the keyboard's
// focus mark and the hovered row's bar. A row painted before it was laid out is laid out then.
class MessageListPainter {
public:
    MessageListPainter(MessageListRows& rows, const MessageListScroll& scroll, const MessageListPointer& pointer,
                       const MessageListKeyboard& keyboard, RowPictures& pictures, const QWidget& viewport);

    void paint(QPainter& p, QRect area) const;

private:
    MessageListRows& _rows;
    const MessageListScroll& _scroll;
    const MessageListPointer& _pointer;
    const MessageListKeyboard& _keyboard;
    RowPictures& _pictures;
    const QWidget& _viewport;
};

} // namespace ostrim::detail
