/*
 * Builds a toast's row of icon, wrapped message and close button, and drives its slide and fade
 * inside the overlay. The constructor finishes all wiring before begin(), because from then on
 * progressChanged() calls place(), which derives opacity and position from progress(). Dismissal
 * takes the same path backwards, and left() ends in hiding and deferred deletion. One event filter
 * serves two widgets: the overlay, whose resizes re-anchor the card, and the theme source, whose
 * palette changes followTheme() copies over.
 */
#include "shared/widgets/toast_host.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "core/theme/app_theme.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr int kInset = 12;
constexpr int kIcon = 15;
constexpr int kIconGap = 12;
constexpr int kCloseGap = 8;
constexpr int kClose = 13;
constexpr int kStripe = 2;
constexpr qreal kRadius = 8;
// Slide distance as a fraction of the card's width: 0.15 of 320 is 48 px.
constexpr qreal kShift = 0.15;

// Holds a colour slot rather than a colour, so each paint looks it up in the theme of that moment.
struct KindLook {
    ColorSlot color;
    const char* glyph;
};

KindLook lookOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success:
        return {&HalvoColors::success, "check"};
    case ToastKind::error:
        return {&HalvoColors::danger, "error_outline"};
    case ToastKind::info:
        break;
    }
    return {&HalvoColors::info, "info_outline"};
}

} // namespace

ToastHost::ToastHost(QWidget* overlay, const QString& message, ToastKind kind, std::chrono::milliseconds duration,
                     QWidget* context)
    : TransientToast(duration, kAnimationMs, overlay), _message(message), _kind(kind),
      _opacity(new QGraphicsOpacityEffect(this))
{
    // The overlay hangs off the window, outside any themed view: take the theme of the view
    // that raised the toast (a window may show more than one, as the gallery does).
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (AppTheme::attachedTo(w)) {
            _themeSource = w;
            w->installEventFilter(this);
            break;
        }
    }
    followTheme();
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("ostrimToast"));
    // Heard when it shows, as a sighted user sees it come.
    markAsAlert(this, message);
    setFixedWidth(kWidth);
    const KindLook look = lookOf(kind);

    auto* text = new TextLabel(message, TextStyle::bodySmall, nullptr, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The icon and the close button sit on the text's first line.
    const int line = QFontMetrics(text->font()).lineSpacing();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(0);
    // The box is at least one text line high: a line spacing of 18 gives 15 by 18, one of 12
    // leaves 15 by 15.
    row->addWidget(new GlyphView(QString::fromLatin1(look.glyph), kIcon, look.color, QSize(kIcon, std::max(kIcon, line)),
                                 this),
                   0, Qt::AlignTop);
    row->addSpacing(kIconGap);
    row->addWidget(text, 1, Qt::AlignTop);
    row->addSpacing(kCloseGap);
    _close = new IconButton(QStringLiteral("close"), kClose, &HalvoColors::textMuted, QSize(kClose, std::max(kClose, line)),
                            tr("Close"), this);
    row->addWidget(_close, 0, Qt::AlignTop);
    connect(_close, &QAbstractButton::clicked, this, &ToastHost::dismiss);

    _opacity->setOpacity(0);
    setGraphicsEffect(_opacity);
    connect(this, &TransientToast::progressChanged, this, &ToastHost::place);
    // Hidden before anything that listens hears that it left.
    connect(this, &TransientToast::left, this, [this] {
        // left() is emitted from a handler of the animation this widget owns, so deletion has to
        // wait until that call has returned.
        hide();
        deleteLater();
    });

    overlay->installEventFilter(this);
    // Needs the layout and the opacity effect in place; it sets the starting geometry before the
    // first animation step.
    place();
    begin();
}

void ToastHost::place()
{
    QWidget* overlay = parentWidget();
    if (!overlay) {
        return;
    }
    const qreal t = progress();
    _opacity->setOpacity(t);
    // The message wraps, so the height follows from the fixed width.
    const int h = layout()->totalHeightForWidth(kWidth);
    // The fade is linear but the slide is eased: at t = 0.5 the curve gives 0.875, leaving 6 of
    // the 48 px. In a 1000 px overlay the card moves from x = 712 to 664.
    const qreal shift = kWidth * kShift * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    setGeometry(overlay->width() - kRight - kWidth + int(std::lround(shift)), kTop, kWidth, h);
}

void ToastHost::followTheme()
{
    // The source pointer turns null if that view is destroyed; the toast then keeps the colours it
    // last took.
    const HalvoColors* colors = _themeSource ? AppTheme::attachedTo(_themeSource) : nullptr;
    if (!colors) {
        return;
    }
    const HalvoColors* mine = AppTheme::attachedTo(this);
    // Attaches only when the colours differ, so a palette event that leaves them equal changes
    // nothing.
    if (!mine || !(*mine == *colors)) {
        AppTheme::attach(this, *colors);
    }
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _themeSource && event->type() == QEvent::PaletteChange) {
        followTheme();
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastHost::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintToastCard(p, QRectF(rect()), kRadius, kStripe, c.*lookOf(_kind).color, c);
}

} // namespace ostrim::detail
