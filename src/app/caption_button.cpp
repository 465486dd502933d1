#include "app/caption_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QTimer>
#include <QToolTip>

#include "app/title_bar_metrics.h"
#include "core/theme/icons.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {

constexpr int kTooltipDelayMs = 600;

} // namespace

CaptionButton::CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                             QWidget* parent)
    : QAbstractButton(parent), _hoverBackground(hoverBackground), _hoverIcon(hoverIcon), _hover(new Hover(this)),
      _tooltip(new QTimer(this))
{
    repaintOnThemeChange(this);
    setFixedSize(46, kTitleBarHeight);
    setCursor(Qt::PointingHandCursor);
    // No stop of the Tab chain on every screen: the system's keys minimise, maximise and
    // close (Win+arrows, Alt+F4), as for any window.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ostrimPointerOnly", true);
    setIcon(icon, label);
    _tooltip->setSingleShot(true);
    _tooltip->setInterval(kTooltipDelayMs);
    connect(_tooltip, &QTimer::timeout, this, [this] {
        if (hovered()) {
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

bool CaptionButton::hovered() const { return _hover->hovered(); }

void CaptionButton::enterEvent(QEnterEvent* event)
{
    _tooltip->start();
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent* event)
{
    _tooltip->stop();
    QToolTip::hideText();
    QAbstractButton::leaveEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered()) {
        p.fillRect(rect(), c.*_hoverBackground);
    }
    Icons::paint(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), _icon,
                 hovered() ? c.*_hoverIcon : c.textSecondary);
}

} // namespace ostrim::detail
