/*
 * Draws a title bar button and times its tooltip. Entering starts a single-shot timer whose end
 * shows the label; leaving stops the timer and hides the tip. Both handlers also pass the event on
 * to Pressable, and painting asks isHovered for the colours to use.
 */
#include "app/caption_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QTimer>
#include <QToolTip>

#include "app/title_bar_metrics.h"
#include "core/theme/icons.h"

namespace ostrim::detail {

namespace {

constexpr int kTooltipDelayMs = 600;

} // namespace

CaptionButton::CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                             QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _hoverBackground(hoverBackground), _hoverIcon(hoverIcon),
      _tooltip(new QTimer(this))
{
    setFixedSize(46, kTitleBarHeight);
    // No stop of the Tab chain on every screen: the system's keys minimise, maximise and
    // close (Win+arrows, Alt+F4), as for any window.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ostrimPointerOnly", true);
    setIcon(icon, label);
    _tooltip->setSingleShot(true);
    _tooltip->setInterval(kTooltipDelayMs);
    connect(_tooltip, &QTimer::timeout, this, [this] {
        if (isHovered()) {
            // Placed at the button's lower left corner, in screen coordinates. Escaping keeps a
            // label with markup characters from being read as rich text.
            QToolTip::showText(mapToGlobal(QPoint(0, height())), _label.toHtmlEscaped(), this);
        }
    });
}

void CaptionButton::setIcon(const QString& icon, const QString& label)
{
    _icon = icon;
    _label = label;
    setAccessibleName(label);
    update();
}

void CaptionButton::enterEvent(QEnterEvent* event)
{
    _tooltip->start();
    Pressable::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent* event)
{
    _tooltip->stop();
    QToolTip::hideText();
    Pressable::leaveEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        // The slot is a pointer to a colour member, resolved at each paint, so the colour comes
        // from the current palette.
        p.fillRect(rect(), c.*_hoverBackground);
    }
    // Centres the 16 px glyph: a width of 46 leaves (46 - 16) / 2 = 15 px on each side. Dividing
    // by 2.0 keeps the half pixel of an odd size.
    Icons::paint(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), _icon,
                 isHovered() ? c.*_hoverIcon : c.textSecondary);
}

} // namespace ostrim::detail
