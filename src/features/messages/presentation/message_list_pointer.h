#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>

#include "features/messages/presentation/message_row.h"

class QEvent;
class QMouseEvent;
class QWidget;

namespace ostrim::detail {

class MessageListKeyboard;
class MessageListRows;
class MessageListScroll;
class MessageRowActions;
class Tween;

// The mouse on the list: the hovered row and part (the row's hover bar fades in), tool tips,
// presses and long presses on the author, the text selected in a message body by dragging,
// and what a click runs.
class MessageListPointer {
public:
    struct Selection {
        QString id;
        int anchor = -1;
        int cursor = -1;
        bool dragging = false;
    };

    MessageListPointer(const MessageListRows& rows, const MessageListScroll& scroll, MessageRowActions& actions,
                       MessageListKeyboard& keyboard, QWidget& view, QWidget& viewport);

    const QString& hoveredId() const { return _hoveredId; }
    RowPart hoveredPart() const { return _hoveredPart; }
    qreal hoverShown() const;
    const Selection& selection() const { return _selection; }
    // The text selected in a message body.
    QString selectedText() const;
    // The list changed: a selection in a row that went goes with it.
    void keepSelectionWithin(const MessageListRows& rows);

    // Whether the viewport event was a tool tip, answered here.
    bool viewportEvent(QEvent* event);
    void press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release(QMouseEvent* event);

private:
    void hoverAt(QPoint pos);
    void setHovered(int index, RowPart part);

    const MessageListRows& _rows;
    const MessageListScroll& _scroll;
    MessageRowActions& _actions;
    MessageListKeyboard& _keyboard;
    QWidget& _view;
    QWidget& _viewport;
    QString _hoveredId;
    RowPart _hoveredPart = RowPart::none;
    Tween* _hoverFade;
    QString _pressedId;
    RowPart _pressedPart = RowPart::none;
    int _pressedItem = -1;
    QString _pressedLink;
    QTimer _longPress;
    QPoint _pressGlobal;
    bool _longPressed = false;
    Selection _selection;
};

} // namespace ostrim::detail
