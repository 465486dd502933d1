/*
 * Builds a menu from a list of labels and paints it by hand: frame, fill of the active entry,
 * check mark and elided text. The style sheet set in the constructor gives the entries their size,
 * and paintEvent() draws inside the rectangles the menu reports, so the paddings there and the
 * constants here must change together. Each action carries its list index, which ties it to the
 * selected option.
 */
#include "shared/widgets/select_menu.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {
constexpr int kCheck = 14;
constexpr int kLead = 8;
constexpr int kCheckGap = 6;
constexpr qreal kRadius = 8;
} // namespace

SelectMenu::SelectMenu(const QStringList& labels, int selected, QWidget* parent) : QMenu(parent), _selected(selected)
{
    repaintOnThemeChange(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFont(AppTypography::font(TextStyle::bodySmall));
    // Only the geometry comes from the style sheet; paintEvent draws every entry.
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: 1px solid transparent; padding: 4px 0px; }"
                                 "QMenu::item { padding: 5px 12px 5px %1px; background: transparent; }")
                      .arg(kLead + kCheck + kCheckGap));
    for (int i = 0; i < labels.size(); ++i) {
        // The action gets the escaped text; the raw label is kept in a property for paintEvent(),
        // whose drawText() call would show an escape literally.
        QAction* action = addAction(escapeMnemonic(labels.at(i)));
        action->setData(i);
        action->setProperty("ostrimLabel", labels.at(i));
    }
}

int SelectMenu::indexOf(const QAction* action) { return action ? action->data().toInt() : -1; }

void SelectMenu::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    p.drawRoundedRect(frame, kRadius, kRadius);
    p.setClipPath(roundedPath(frame, kRadius));
    p.setFont(font());
    const QFontMetricsF fm(font());
    for (QAction* action : actions()) {
        const QRect r = actionGeometry(action);
        if (action == activeAction()) {
            p.fillRect(r, c.hoverOverlay);
        }
        const bool selected = indexOf(action) == _selected;
        // QRect::center() is a whole pixel, so the added half reaches the true middle of an entry
        // of odd height: 25 px gives 12 + 0.5.
        const QRectF check(r.left() + kLead, r.center().y() - kCheck / 2.0 + 0.5, kCheck, kCheck);
        if (selected) {
            Icons::paint(p, check, QStringLiteral("check"), c.accent);
        }
        // Starts 8 + 14 + 6 = 28 px in, which is the left padding of the style sheet.
        const QRectF text(check.right() + kCheckGap, r.top(), r.right() - check.right() - kCheckGap - 12, r.height());
        p.setPen(selected ? c.textPrimary : c.textSecondary);
        const QString label = fm.elidedText(action->property("ostrimLabel").toString(), Qt::ElideRight, text.width());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
}

} // namespace ostrim::detail
