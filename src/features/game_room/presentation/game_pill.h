#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "core/theme/halvo_colors.h"

namespace ostrim {

// A label in upper case in its colour (textSecondary by default) on a fully rounded fill
// of that colour at 14 %.
class Pill : public QWidget {
    Q_OBJECT
public:
    explicit Pill(const QString& label, std::optional<Tint> color = std::nullopt, QWidget* parent = nullptr);

    // As shown: upper case.
    QString text() const { return _text; }
    Tint tint() const { return _tint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    Tint _tint;
};

} // namespace ostrim
