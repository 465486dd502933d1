#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QWidget>

#include "shared/widgets/pressable.h"

namespace ostrim {

namespace detail {
class GlyphView;
class KeyboardFocus;
class TextLabel;
} // namespace detail

// The small underlined-on-hover text action of rows and groups ("Reset", "Restore defaults").
// It takes the focus (underlined and ringed while it has it) and acts on Space and Return.
class QuietAction : public detail::Pressable {
    Q_OBJECT
public:
    QuietAction(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    bool isHovering() const { return _hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> _onTap;
    bool _hovering = false;
};

struct SettingRowOptions {
    std::optional<QString> description;
    QWidget* trailing = nullptr;
    std::function<void()> onTap;
    bool danger = false;
    bool modified = false;
    std::function<void()> onReset;
};

// One setting: icon, label and second line, then "Reset" (only while hovered or holding the
// focus, and modified), then the control, or a chevron when the row itself is the action. A
// row with an action is a button: it takes the focus and acts on a click, Space and Return.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const QString& icon, const QString& label, SettingRowOptions options = {}, QWidget* parent = nullptr);

    // Changed in place, so a control being used inside the row is never rebuilt.
    void setModified(bool modified, std::function<void()> onReset);
    void setDescription(const std::optional<QString>& description);

    QString description() const { return _options.description.value_or(QString()); }
    bool isModified() const { return _options.modified; }
    bool isHovering() const { return _hovering; }
    bool hasChevron() const { return _chevron != nullptr; }
    QuietAction* resetAction() const { return _reset; }
    detail::TextLabel* labelView() const { return _label; }
    detail::TextLabel* descriptionView() const { return _description; }
    detail::GlyphView* iconView() const { return _icon; }
    QWidget* trailing() const { return _options.trailing; }
    QColor backgroundColor() const;
    bool isPressable() const { return static_cast<bool>(_options.onTap); }
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshReset();
    // The keyboard's focus is on the row, its control or its "Reset".
    bool holdsKeyboardFocus() const;
    void tap();

    SettingRowOptions _options;
    bool _hovering = false;
    detail::KeyboardFocus* _focus = nullptr;
    detail::GlyphView* _icon;
    detail::TextLabel* _label;
    detail::TextLabel* _description;
    QuietAction* _reset;
    QWidget* _chevron = nullptr;
};

// A titled card of rows with 1 px dividers between neighbours, and "Restore defaults" in
// the heading while there is something to restore.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& title, QList<QWidget*> children, std::function<void()> onRestore = {},
                  QWidget* parent = nullptr);

    void setOnRestore(std::function<void()> onRestore);
    QuietAction* restoreAction() const { return _restore; }
    bool offersRestore() const;
    int dividerCount() const { return _dividers; }
    QString headingText() const;
    QWidget* card() const { return _card; }

private:
    detail::TextLabel* _heading;
    QuietAction* _restore;
    std::function<void()> _onRestore;
    QWidget* _card;
    int _dividers = 0;
};

// The title and subtitle at the top of a section.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

} // namespace ostrim
