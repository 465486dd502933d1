#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace detail {
class Hover;

// The small text action of rows and groups ("Reset", "Restore defaults"): secondary text,
// primary and underlined while hovered, a pointing hand always.
class QuietAction : public QWidget {
    Q_OBJECT
public:
    QuietAction(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return _label; }
    bool isHovered() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _label;
    std::function<void()> _onTap;
    Hover* _hover;
};
} // namespace detail

struct SettingRowOptions {
    QString icon;
    QString label;
    QString description; // none when empty
    QWidget* trailing = nullptr; // ownership is taken
    std::function<void()> onTap;
    bool danger = false;
    // The bound preference differs from its default: an accent bar at the left edge.
    bool modified = false;
    std::function<void()> onReset;
};

// One setting: icon, label and description, then (while hovered, when modified and
// resettable) "Reset", then the trailing control, or a chevron when the row itself acts.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingRow(SettingRowOptions options, QWidget* parent = nullptr);

    QString label() const { return _options.label; }
    void setDescription(const QString& description);
    QString description() const;
    QWidget* trailing() const { return _options.trailing; }
    bool hasChevron() const { return _chevron != nullptr; }
    bool isHovering() const { return _hovering; }
    // Shown only while hovered, modified and resettable.
    bool showsReset() const;
    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    SettingRowOptions _options;
    bool _hovering = false;
    detail::GlyphView* _icon;
    detail::TextLabel* _label;
    detail::TextLabel* _description;
    detail::QuietAction* _reset = nullptr;
    detail::GlyphView* _chevron = nullptr;
};

// A titled card of rows, divided by 1 px lines, with "Restore defaults" in the heading
// when it can restore.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& title, const QList<QWidget*>& children, std::function<void()> onRestore = {},
                  QWidget* parent = nullptr);
    QString title() const { return _title; }
    int dividerCount() const { return _dividers; }
    bool offersRestore() const { return _restore != nullptr; }

private:
    QString _title;
    int _dividers = 0;
    detail::QuietAction* _restore = nullptr;
};

// The title and subtitle at the top of a settings section.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

} // namespace ostrim
