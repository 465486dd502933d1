/*
 * Shows a warning strip while the connection is reconnecting or disconnected, and hides it
 * otherwise. The connection watch queues a refresh, which reads the current status, gets the
 * wording from connectionBannerText() and derives the label, the visibility and the spoken alert
 * from that one optional text. The retry button only calls retryConnectionNow(); the strip itself
 * changes through the watch.
 */
#include "features/shell/presentation/connection_banner.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/shell/connection_status.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

std::optional<QString> connectionBannerText(ConnectionState state, int attempts)
{
    if (state != ConnectionState::reconnecting && state != ConnectionState::disconnected) {
        return std::nullopt;
    }

    // Counts of 0 and 1 get the plain wording, so the first number ever shown is "attempt 2".
    if (attempts < 2) {
        return QStringLiteral("Connection lost \u2014 reconnecting\u2026");
    }
    return QStringLiteral("Connection lost \u2014 reconnecting (attempt %1)\u2026").arg(attempts);
}

namespace {

// A compact text button in the warning colour.
class RetryButton : public detail::Pressable {
public:
    explicit RetryButton(QWidget* parent) : Pressable(QAccessible::PushButton, parent)
    {
        setText(QStringLiteral("Retry now"));
        setObjectName(QStringLiteral("retryNow"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(AppTypography::font(TextStyle::labelMedium));
        // The extra pixels are totals: the centred text gets 6 px on each side and 2 px above and
        // below. With the Fixed size policy this hint is the button's size.
        return QSize(fm.horizontalAdvance(text()) + 12, fm.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hoverLevel() > 0 || isDown()) {
            QColor overlay = isDown() ? c.pressedOverlay : c.hoverOverlay;
            // Scales the overlay's own alpha, so hover fades in while a press shows at full
            // strength: an alpha of 0.1 at half hover is drawn at 0.05.
            overlay.setAlphaF(overlay.alphaF() * (isDown() ? 1.0 : hoverLevel()));
            p.setPen(Qt::NoPen);
            p.setBrush(overlay);
            p.drawRoundedRect(rect(), 4, 4);
        }
        p.setFont(AppTypography::font(TextStyle::labelMedium));
        p.setPen(c.warning);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

ConnectionBanner::ConnectionBanner(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("connectionBanner"));
    markAsAlert(this, QString());
    detail::repaintOnThemeChange(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(0);
    row->addWidget(new detail::GlyphView(QStringLiteral("cloud_off"), 14, &HalvoColors::warning, QSize(14, 14), this));
    row->addSpacing(6);
    _label = new detail::ElidedLabel(QString(), TextStyle::bodySmall, &HalvoColors::warning, this);
    row->addWidget(_label, 1);
    _retry = new RetryButton(this);
    row->addWidget(_retry);
    state::Container* c = &_container;
    connect(_retry, &QAbstractButton::clicked, this, [c] { retryConnectionNow(*c); });

    // The client publishes "reconnecting" before it counts the attempt: the text is built
    // once both have happened.
    _watch = watchConnection(_container, [this] {
        if (_refreshQueued) {
            return;
        }
        _refreshQueued = true;
        // The zero timer runs once control is back in the event loop, so several notifications in
        // a row end in one refresh. Having the banner as its context drops the call if the banner
        // is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the refresh, so that a change arriving during it can queue another.
            _refreshQueued = false;
            _refresh();
        });
    });
    _refresh();
}

QString ConnectionBanner::text() const { return isHidden() ? QString() : _label->text(); }

void ConnectionBanner::_refresh()
{
    // Before the session's first attempt nothing has been lost, so a sign-in shows no alert.
    const ConnectionStatus status = connectionStatus(_container);
    const std::optional<QString> text =
        status.tried ? connectionBannerText(status.state, status.reconnectAttempts) : std::nullopt;
    // Worked out before the label and the visibility are overwritten below. The same text on a
    // visible strip stays silent; attempt 2 turning into attempt 3, or the strip coming back, is
    // announced.
    const bool news = text && (isHidden() || _label->text() != *text);
    _label->setText(text.value_or(QString()));
    setVisible(text.has_value());
    if (news) {
        announceAlert(this, *text);
    }
}

void ConnectionBanner::paintEvent(QPaintEvent*)
{
    QColor fill = HalvoColorsContext::colors(this).warning;
    fill.setAlphaF(0.14);
    QPainter p(this);
    p.fillRect(rect(), fill);
}

} // namespace ostrim
