/*
 * Paints a row of segments as one rounded box, while the segments remain separate widgets for
 * input, focus and accessibility. SegmentRow reads their geometry and their hover and selection
 * progress and draws them itself. Its setEntries rebuilds the segments when labels or dots differ,
 * then sets the selection and hands them to RovingFocus. A click reports the segment's index to
 * `tapped`, and the selected look changes through setSelected.
 */
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/segmented_control.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/roving_focus.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {
constexpr int kHeight = 28;
constexpr qreal kInset = 12;
constexpr qreal kDot = 6;
constexpr qreal kDotGap = 6;
constexpr qreal kRadius = 6;
} // namespace

Segment::Segment(const QString& label, std::optional<QColor> dotColor, bool selected, QWidget* parent)
    : Pressable(QAccessible::RadioButton, parent), _label(label), _dotColor(dotColor), _selected(selected),
      _selection(new Tween(this, selected ? 1 : 0))
{
    // Announced as a radio button: the interface is made by the kit's factory.
    installKitAccessibility();
    setKitDescribesAccessibility(true);
    setDrawsOwnFocusRing(true);
    // Checkable so that accessibility reports whether it is selected; a press does not flip
    // it, the row sets it.
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal Segment::selectedProgress() const { return _selection->value(); }

void Segment::setSelected(bool selected)
{
    if (selected == _selected) {
        return;
    }
    _selected = selected;
    setChecked(selected);
    // The background fades with this progress, but the label's weight and colour follow
    // `_selected` and switch at once.
    _selection->animateTo(selected ? 1 : 0);
    // The selected label is heavier and may be wider, so the layout has to ask for the size again.
    updateGeometry();
}

// Used both to measure and to paint the label, so the width reserved fits the text drawn.
QFont Segment::labelFont() const
{
    QFont f = AppTypography::font(TextStyle::bodySmall);
    f.setWeight(_selected ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize Segment::sizeHint() const
{
    qreal w = kInset * 2 + QFontMetricsF(labelFont()).horizontalAdvance(_label);
    if (_dotColor) {
        w += kDot + kDotGap;
    }
    // Rounded up so the label is not cut: a text 40.2 wide gives 64.2, so 65, and with a dot 76.2,
    // so 77.
    return QSize(int(std::ceil(w)), kHeight);
}

// The row draws its segments inside its rounded box.
void Segment::paintEvent(QPaintEvent*) {}

SegmentRow::SegmentRow(QWidget* parent) : QWidget(parent), _layout(new QHBoxLayout(this)), _roving(new RovingFocus(this))
{
    repaintOnThemeChange(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // The gaps hold the dividers.
    _layout->setSpacing(1);
    // Holds the row to the layout's size hint, so it follows its segments when their widths
    // change.
    _layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SegmentRow::setEntries(const QList<Entry>& entries, int selected)
{
    // Unchanged entries keep their widgets, and with them the focus, hover and a running selection
    // fade. The sizes are compared first so that the loop stays within both lists.
    bool same = entries.size() == _segments.size();
    for (int i = 0; same && i < entries.size(); ++i) {
        same = entries.at(i).label == _segments.at(i)->label() && entries.at(i).dotColor == _segments.at(i)->dotColor();
    }
    if (!same) {
        // Deleted widgets leave the layout by themselves. RovingFocus holds guarded pointers to
        // them, which turn null until setItems replaces the list.
        qDeleteAll(_segments);
        _segments.clear();
        for (int i = 0; i < entries.size(); ++i) {
            auto* segment = new Segment(entries.at(i).label, entries.at(i).dotColor, i == selected, this);
            // The captured index stays right because segments are rebuilt as a whole, never
            // reordered.
            connect(segment, &QAbstractButton::clicked, this, [this, i] { tapped(i); });
            _layout->addWidget(segment);
            _segments.append(segment);
        }
    }
    for (int i = 0; i < _segments.size(); ++i) {
        // Starts the fade on kept segments. New ones were built with this state, so for them the
        // call returns early.
        _segments.at(i)->setSelected(i == selected);
    }
    // Tab lands on the focused segment while there is one, else on the selected one.
    int current = selected;
    for (int i = 0; i < _segments.size(); ++i) {
        if (_segments.at(i)->hasFocus()) {
            current = i;
        }
    }
    // Handed over even when the widgets were kept, since the Tab stop may have changed. A
    // `selected` outside the list selects no segment, and Tab then lands on the first.
    _roving->setItems(QList<QWidget*>(_segments.cbegin(), _segments.cend()), current);
    _layout->invalidate();
    update();
}

void SegmentRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    // Keeps the square fills of the end segments inside the rounded corners.
    p.setClipPath(roundedPath(box, kRadius));
    for (int i = 0; i < _segments.size(); ++i) {
        const Segment* s = _segments.at(i);
        const QRectF r = s->geometry();
        // Hover strength scales the hover overlay, and selection progress then blends towards the
        // pressed overlay.
        const QColor fill = mix(withAlphaScaled(c.hoverOverlay, s->hoverProgress()), c.pressedOverlay,
                                s->selectedProgress());
        p.fillRect(r, fill);
        if (i > 0) {
            // Fills the one-pixel layout gap: with a first segment 64 wide, the next begins at 65
            // and the divider covers 64 to 65.
            p.fillRect(QRectF(r.left() - 1, 0, 1, height()), c.border);
        }
        qreal x = r.left() + kInset;
        if (s->dotColor()) {
            p.setPen(Qt::NoPen);
            p.setBrush(*s->dotColor());
            // Centred on the height: 28 puts the middle at 14 and the dot from 11 to 17.
            p.drawEllipse(QRectF(x, r.center().y() - kDot / 2, kDot, kDot));
            x += kDot + kDotGap;
        }
        p.setFont(s->labelFont());
        p.setPen(s->isSelected() ? c.textPrimary : c.textSecondary);
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   s->label());
        if (s->showsFocusRing()) {
            paintInnerFocusRing(p, r, 4, focusMarkColor(c));
        }
    }
    // The border comes after the clip is lifted, which would trim its outer half, and after the
    // fills, which would cover its inner half.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.border, 1));
    p.drawRoundedRect(box, kRadius, kRadius);
}

} // namespace ostrim::detail
