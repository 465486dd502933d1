#pragma once

#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim::detail {

// Two lines of plain text, each in its own font and palette slot, cut with an ellipsis
// (the voice bar's status and channel, the user panel's name and status).
class TwoLines : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString text;
        QFont font;
        ColorSlot color;
    };

    explicit TwoLines(QWidget* parent = nullptr);
    void setLines(Line top, Line bottom);
    const Line& top() const { return _top; }
    const Line& bottom() const { return _bottom; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Line _top{{}, {}, &HalvoColors::textPrimary};
    Line _bottom{{}, {}, &HalvoColors::textSecondary};
};

// A type-scale font at another size or weight.
QFont scaledFont(TextStyle style, int pixelSize, int weight);

} // namespace ostrim::detail
