/*
 * Turns a list of entries into a QMenu that draws itself. Each action carries the index of its
 * entry, which both the trigger handler and paintEvent use to find the entry again. The style
 * sheet reserves the room that QMenu measures, and paintEvent fills that room with the same inset,
 * glyph size and gap, so the two must change together. Callers show the menu with popupInside, and
 * a choice reaches the callback only after control returns to the event loop.
 */
#include "features/channels/presentation/icon_menu.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/kit_style.h"

namespace ostrim {

namespace {
constexpr int kInset = 12;
constexpr qreal kRadius = 8;
} // namespace

IconMenu::IconMenu(const QList<Entry>& entries, Look look, std::function<void(const QVariant&)> onChosen,
                   QWidget* parent)
    : QMenu(parent), _entries(entries), _look(look)
{
    detail::repaintOnThemeChange(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The menu deletes itself when closed, so it must be made with new and may only be held
    // through a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFont(AppTypography::font(TextStyle::bodyMedium));
    // Only the geometry comes from the style sheet; paintEvent draws every entry.
    const int vertical = std::max(0, (_look.entryHeight - QFontMetrics(font()).height()) / 2);
    // With an entryHeight of 48 and a font 20 high, the vertical padding is 14 and 14 + 20 + 14
    // gives 48 again. The left padding covers the inset, glyph and gap: 12 + 14 + 10 = 36 for a 14
    // pixel glyph and a gap of 10.
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: 1px solid transparent; padding: 4px 0px; }"
                                 "QMenu::item { padding: %1px 24px %1px %2px; background: transparent; }")
                      .arg(vertical)
                      .arg(kInset + _look.glyphSize + _look.gap));
    for (int i = 0; i < _entries.size(); ++i) {
        QAction* action = addAction(detail::escapeMnemonic(_entries.at(i).label));
        action->setData(i);
    }
    connect(this, &QMenu::triggered, this, [this, onChosen](QAction* action) {
        const int i = action->data().toInt();
        if (i < 0 || i >= _entries.size() || !onChosen) {
            return;
        }
        // Copied out now, because the menu and its entries may be deleted before the timer fires.
        // The timer has no context object, so the callback must guard whatever it captures.
        const QVariant value = _entries.at(i).value;
        // After the menu has gone, so a dialog the choice opens is not closed with it.
        QTimer::singleShot(0, [onChosen, value] { onChosen(value); });
    });
}

void IconMenu::popupInside(const QWidget* context, QPoint globalPos)
{
    // The style sheet and font have to be applied before sizeHint is read, or the clamping would
    // use the wrong size.
    ensurePolished();
    const QSize size = sizeHint();
    if (const QWidget* window = context ? context->window() : nullptr) {
        const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
        // In a window from 0 to 300, a menu 200 wide asked for at 150 moves to 100. The left bound
        // is applied last, so a menu wider than the window starts at its left edge. The + 1 is
        // there because QRect::right() is left + width - 1.
        globalPos.setX(std::max(bounds.left(), std::min(globalPos.x(), bounds.right() + 1 - size.width())));
        globalPos.setY(std::max(bounds.top(), std::min(globalPos.y(), bounds.bottom() + 1 - size.height())));
    }
    popup(globalPos);
}

void IconMenu::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel border on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.*_look.fill);
    p.drawRoundedRect(frame, kRadius, kRadius);
    // Keeps the hover fill of the first and last entries inside the rounded corners.
    p.setClipPath(detail::roundedPath(frame, kRadius));
    p.setFont(font());
    const QFontMetricsF fm(font());
    for (QAction* action : actions()) {
        const int i = action->data().toInt();
        if (i < 0 || i >= _entries.size()) {
            continue;
        }
        const Entry& e = _entries.at(i);
        const QRect r = actionGeometry(action);
        if (action == activeAction()) {
            p.fillRect(r, c.hoverOverlay);
        }
        const QRectF glyph(r.left() + kInset, r.center().y() - _look.glyphSize / 2.0 + 0.5, _look.glyphSize,
                           _look.glyphSize);
        Icons::paint(p, glyph, e.glyph, c.*e.glyphColor);
        const QRectF text(glyph.right() + _look.gap, r.top(), r.right() - glyph.right() - _look.gap - kInset, r.height());
        p.setPen(e.labelColor ? c.*e.labelColor : c.textPrimary);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(e.label, Qt::ElideRight, text.width()));
    }
}

} // namespace ostrim
