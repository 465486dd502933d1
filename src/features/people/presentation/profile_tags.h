#pragma once

#include <optional>

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim::detail {

// A rounded label of the profile card (the role, "Since Mar 2024"): an optional dot, then
// the text in small semibold type, as wide as its text.
class ProfilePill : public QWidget {
public:
    // With `hasDot`, the dot takes `dot`, or the accent when none is given.
    ProfilePill(QString label, ColorSlot background, ColorSlot foreground, std::optional<QColor> dot, bool hasDot,
                QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    ColorSlot _background;
    ColorSlot _foreground;
    std::optional<QColor> _dot;
    bool _hasDot;
};

// "BOT" beside the name of an automated account.
class BotTag : public QWidget {
public:
    explicit BotTag(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
