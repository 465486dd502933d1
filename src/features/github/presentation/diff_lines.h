#pragma once

#include <array>

#include <QFont>
#include <QList>
#include <QWidget>

#include "features/github/pull_request_data.h"
#include "shared/widgets/kit_parts.h"

class QPainter;

namespace ostrim {

// How one kind of diff line is drawn: its text colour and its row fill (none without a slot).
struct DiffLineLook {
    detail::ColorSlot text = nullptr;
    detail::ColorSlot fill = nullptr;
    qreal fillOpacity = 1;
};
// Indexed by DiffLineKind.
using DiffLookTable = std::array<DiffLineLook, 5>;

// The agent change card's preview: soft fills, hunks in the info colour.
const DiffLookTable& cardDiffLook();
// The diff viewer: stronger fills, hunks on the raised surface.
const DiffLookTable& viewerDiffLook();

// What is painted for a line: tabs as four blanks, a carriage return at its end left out
// (the data keeps both).
QString shownDiffText(const QString& text);

// Paints rows [first, last] of `lines`, row i at y = top + i * rowHeight, each fill
// `rowWidth` wide from `left`, the text inset by `inset` and shifted left by `scrollX`.
void paintDiffRows(QPainter& p, const QList<DiffLine>& lines, const QList<QString>& shown, int first, int last,
                   qreal left, qreal top, qreal rowWidth, qreal rowHeight, qreal inset, qreal scrollX,
                   const DiffLookTable& look, const HalvoColors& colors, const QFont& font);

// Every line of a patch in one painted widget: as wide as its widest line, one row per
// line, and only the rows inside the exposed area are painted.
class PatchLinesView : public QWidget {
    Q_OBJECT
public:
    PatchLinesView(QList<DiffLine> lines, const DiffLookTable& look, QWidget* parent = nullptr);

    const QList<DiffLine>& lines() const { return _lines; }
    int rowHeight() const { return _rowHeight; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DiffLine> _lines;
    QList<QString> _shown;
    const DiffLookTable& _look;
    QFont _font;
    int _rowHeight;
    int _textWidth;
};

} // namespace ostrim
