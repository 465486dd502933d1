#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ostrim {

namespace detail {
class SplitterHandle;
}

// The draggable line between two panes. It takes 1 px in its row; an 8 px hit area
// centred on it lies over the neighbouring panes and answers the pointer there, except
// where a control of a pane (a button, a field, a scroll bar...) lies under it: presses,
// wheel turns and context menus there reach that control. The splitter holds no width: its
// owner passes the width in (`value`, again through setValue after each `onChanged`) and
// receives each new width, clamped to min..max, during a drag. The hit area also takes the
// keyboard focus: Left and Right move the line by a step (each step reported and ended as a
// short drag), Home and End to the narrowest and the widest pane, Return and Space reset it as a
// double click does. Its accessible name is the splitter's, "Pane width" by default.
class PaneSplitter : public QWidget {
    Q_OBJECT
public:
    PaneSplitter(double value, double min, double max, std::function<void(double)> onChanged,
                 std::function<void()> onChangeEnd, bool growsRight, std::function<void()> onReset = {},
                 QWidget* parent = nullptr);
    ~PaneSplitter() override;

    double value() const { return _value; }
    void setValue(double value) { _value = value; }

    bool isHovering() const { return _hovering; }
    bool isDragging() const { return _dragging; }
    // The wide area that takes the pointer (a sibling of the splitter, kept over it).
    QWidget* hitArea() const;
    double minimum() const { return _min; }
    double maximum() const { return _max; }
    // Moves the line from the keyboard: `towardsRight` as the arrow points.
    void stepBy(bool towardsRight);
    // Asks for a width (kept within min..max), reported and ended as a drag would be.
    void requestWidth(double width);
    void reset() { doubleClicked(); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class detail::SplitterHandle;
    void setHovering(bool hovering);
    void dragStarted();
    void dragUpdated(qreal dx);
    void dragEnded();
    void dragCancelled();
    void doubleClicked();
    void attachHandle();
    void placeHandle();
    void raiseHandle();

    double _value;
    double _min;
    double _max;
    std::function<void(double)> _onChanged;
    std::function<void()> _onChangeEnd;
    bool _growsRight;
    std::function<void()> _onReset;
    bool _hovering = false;
    bool _dragging = false;
    bool _raiseQueued = false;
    QPointer<detail::SplitterHandle> _handle;
    QPointer<QWidget> _watchedParent;
};

} // namespace ostrim
