#pragma once

#include "shared/widgets/pressable.h"
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace ostrim {

template <class T>
struct SelectOption {
    T value;
    QString label;
};

namespace detail {

class SelectMenu;

// The field of a select, working on option indexes; DesktopSelect maps them to values. A kit
// button (hover, focus ring, the keys) that opens its option list on a press rather than on
// a click.
class SelectField : public Pressable {
    Q_OBJECT
public:
    // The option list while it is open, else nullptr.
    QMenu* optionMenu() const;
    // The text the field shows: the selected option's label, or the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const { return _selected < 0; }
    // Opens the option list with the selected option current, as a click or a key does.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit SelectField(QWidget* parent);
    void setEntries(const QStringList& labels, int selected, std::optional<double> width, const QString& placeholder);
    virtual void chosen(int index) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool opensOn(const QKeyEvent* key) const;

    QStringList _labels;
    int _selected = -1;
    std::optional<double> _width;
    QString _placeholder;
    bool _closingPress = false;
    QPointer<SelectMenu> _menu;
};

} // namespace detail

// A drop-down choice over `options`. The field shows the label of the first option whose
// value equals `value`, else `placeholder` in muted type; the list marks that option and
// choosing an entry reports its value through `onChanged` (also when it is the current
// one). Without options it is disabled.
template <class T>
class DesktopSelect : public detail::SelectField {
public:
    DesktopSelect(QList<SelectOption<T>> options, std::optional<T> value, std::function<void(const T&)> onChanged,
                  std::optional<double> width = std::nullopt, QString placeholder = QString(),
                  QWidget* parent = nullptr)
        : SelectField(parent), _options(std::move(options)), _value(std::move(value)),
          _onChanged(std::move(onChanged)), _width(width), _placeholder(std::move(placeholder))
    {
        refresh();
    }

    void setValue(std::optional<T> value)
    {
        _value = std::move(value);
        refresh();
    }
    void setOptions(QList<SelectOption<T>> options)
    {
        _options = std::move(options);
        refresh();
    }
    void setOnChanged(std::function<void(const T&)> onChanged) { _onChanged = std::move(onChanged); }

protected:
    void chosen(int index) override
    {
        if (index >= 0 && index < _options.size() && _onChanged) {
            _onChanged(_options.at(index).value);
        }
    }

private:
    void refresh()
    {
        QStringList labels;
        int selected = -1;
        for (int i = 0; i < _options.size(); ++i) {
            labels.append(_options.at(i).label);
            if (selected < 0 && _value && _options.at(i).value == *_value) {
                selected = i;
            }
        }
        setEntries(labels, selected, _width, _placeholder);
    }

    QList<SelectOption<T>> _options;
    std::optional<T> _value;
    std::function<void(const T&)> _onChanged;
    std::optional<double> _width;
    QString _placeholder;
};

} // namespace ostrim
