#pragma once

#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

#include "core/theme/halvo_colors.h"

namespace ostrim::detail {

// One line of plain text in a face of its own and a tint read at paint time (so a palette
// slot follows the theme), cut with an ellipsis where it does not fit: on the right, or on
// the left so that a long path keeps its end; while cut, the whole text is its tooltip.
// Optionally with figures of equal width.
class LineText : public QWidget {
    Q_OBJECT
public:
    LineText(const QString& text, const QFont& font, Tint tint, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    Tint tint() const { return _tint; }
    void setTint(Tint tint);
    // Qt::ElideNone asks for the full width instead of cutting.
    void setElideMode(Qt::TextElideMode mode);
    // Where the text sits when it fits; cut text always starts at the left. Left by default.
    void setAlignment(Qt::Alignment alignment);
    // Each digit in a cell as wide as the widest, so a changing value does not jitter.
    void setTabular(bool tabular);
    void setItalic(bool italic);
    QColor shownColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal textWidth() const;
    void remeasure();

    QString _text;
    // What is measured and drawn of it: a line longer than any screen is cut first.
    QString _shown;
    // Measured once per text and face; the cut form once per width.
    mutable std::optional<qreal> _width;
    mutable QString _elided;
    mutable int _elidedFor = -1;
    QFont _font;
    Tint _tint;
    Qt::TextElideMode _elide = Qt::ElideRight;
    Qt::Alignment _alignment = Qt::AlignLeft;
    bool _tabular = false;
};

} // namespace ostrim::detail
