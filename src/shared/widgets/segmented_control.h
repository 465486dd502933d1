#pragma once

#include "shared/widgets/pressable.h"
#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace ostrim {

template <class T>
struct SegmentOption {
    T value;
    QString label;
    std::optional<QColor> dotColor;
};

namespace detail {

class RovingFocus;
class Tween;

// One choice of a segmented control: a kit button (hover, clicks, the keys) that the row
// draws, its focus ring with it.
class Segment : public Pressable {
    Q_OBJECT
public:
    Segment(const QString& label, std::optional<QColor> dotColor, bool selected, QWidget* parent);

    QString label() const { return _label; }
    std::optional<QColor> dotColor() const { return _dotColor; }
    bool isSelected() const { return _selected; }
    qreal hoverProgress() const { return hoverLevel(); }
    qreal selectedProgress() const;
    void setSelected(bool selected);
    QFont labelFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    std::optional<QColor> _dotColor;
    bool _selected;
    Tween* _selection;
};

// The rounded row of segments, working on indexes; SegmentedControl maps them to values.
// The row is one stop of the Tab chain, on the selected segment; the arrow keys move the
// focus between segments and Space or Return chooses the focused one.
class SegmentRow : public QWidget {
    Q_OBJECT
public:
    QList<Segment*> segments() const { return _segments; }

protected:
    explicit SegmentRow(QWidget* parent);
    struct Entry {
        QString label;
        std::optional<QColor> dotColor;
    };
    void setEntries(const QList<Entry>& entries, int selected);
    virtual void tapped(int index) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* _layout;
    QList<Segment*> _segments;
    RovingFocus* _roving;
};

} // namespace detail

// A row of choices in one rounded box; the segment whose value equals `value` is
// selected. A click on a segment reports its value through `onChanged`, also when it is
// already selected.
template <class T>
class SegmentedControl : public detail::SegmentRow {
public:
    SegmentedControl(QList<SegmentOption<T>> options, T value, std::function<void(const T&)> onChanged,
                     QWidget* parent = nullptr)
        : SegmentRow(parent), _options(std::move(options)), _value(std::move(value)), _onChanged(std::move(onChanged))
    {
        refresh();
    }

    void setValue(T value)
    {
        _value = std::move(value);
        refresh();
    }
    void setOnChanged(std::function<void(const T&)> onChanged) { _onChanged = std::move(onChanged); }

protected:
    void tapped(int index) override
    {
        if (index >= 0 && index < _options.size() && _onChanged) {
            _onChanged(_options.at(index).value);
        }
    }

private:
    void refresh()
    {
        QList<Entry> entries;
        int selected = -1;
        for (int i = 0; i < _options.size(); ++i) {
            entries.append({_options.at(i).label, _options.at(i).dotColor});
            if (selected < 0 && _options.at(i).value == _value) {
                selected = i;
            }
        }
        setEntries(entries, selected);
    }

    QList<SegmentOption<T>> _options;
    T _value;
    std::function<void(const T&)> _onChanged;
};

} // namespace ostrim
