/*
 * Three widgets that stand in for the message rows: a painted skeleton, an empty-channel notice
 * and a load error. The skeleton reads its size and colors at each paint and keeps no state. The
 * other two build their child widgets once in the constructor, parented to themselves so Qt
 * deletes them, and later calls only replace a label's text.
 */
#include "features/messages/presentation/message_list_states.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/skeleton.h"
#include "shared/widgets/theme_change.h"
#include "shared/utils/shown_text.h"

namespace ostrim::detail {

MessageListSkeleton::MessageListSkeleton(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    // The bones are only painted, so this name is what tells a screen reader what the widget is.
    setAccessibleName(QStringLiteral("Loading messages"));
}

void MessageListSkeleton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    int bottom = height() - 8;
    // Each row takes 52 pixels, upwards from 8 above the lower edge. A height of 200 gives tops at
    // 140, 88, 36 and -16: the fourth row is cut and the loop ends, as bottom is then negative.
    for (int i = 0; i < 10 && bottom > 0; ++i) {
        const int top = bottom - 52;
        paintSkeletonBone(p, QRectF(16, top + 8, 36, 36), BoneShape::disc, c.surfaceHigh);
        paintSkeletonBone(p, QRectF(64, top + 10, 100, 12), BoneShape::bar, c.surfaceHigh);
        // The bar starts at 64 and leaves 16 on the right; in a widget narrower than 80 its width
        // stays 0 instead of turning negative.
        paintSkeletonBone(p, QRectF(64, top + 28, std::max(0, width() - 64 - 16), 14), BoneShape::bar, c.surfaceHigh);
        bottom = top;
    }
}

EmptyChannel::EmptyChannel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // A long channel name wraps inside the screen's margins instead of running past both edges.
    column->setContentsMargins(24, 0, 24, 0);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // centered vertically.
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("tag"), 40, &HalvoColors::textMuted, QSize(48, 48), this), 0,
                      Qt::AlignHCenter);
    _title = new TextLabel(QStringLiteral("Nothing here yet"), TextStyle::titleMedium, nullptr, this);
    _title->setAlignment(Qt::AlignHCenter);
    _title->setWordWrap(true);
    column->addWidget(_title);
    auto* hint = new TextLabel(QStringLiteral("Say something."), TextStyle::bodyMedium, &HalvoColors::textMuted, this);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch(1);
}

void EmptyChannel::setChannelName(const std::optional<QString>& name)
{
    // Without a name the title returns to the text the constructor set, so a widget reused for
    // another channel keeps no old name.
    _title->setText(name ? QStringLiteral("Nothing in #") + isolated(*name) + QStringLiteral(" yet")
                         : QStringLiteral("Nothing here yet"));
}

QString EmptyChannel::title() const { return _title->text(); }

MessageListError::MessageListError(std::function<void()> onRetry, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("error_outline"), 40, &HalvoColors::danger, QSize(48, 48), this), 0,
                      Qt::AlignHCenter);
    auto* title = new TextLabel(QStringLiteral("Failed to load messages"), TextStyle::titleMedium, nullptr, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // Empty until setReason() is called. A long reason wraps, and the height limit below keeps it
    // from pushing the retry button away.
    _reason = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::textMuted, this);
    _reason->setAlignment(Qt::AlignHCenter);
    _reason->setWordWrap(true);
    // At most three lines.
    _reason->setMaximumHeight(3 * AppTypography::lineHeight(TextStyle::bodySmall) + 2);
    column->addWidget(_reason);
    auto* retry = new KitButton(QStringLiteral("Retry"), ButtonKind::text, this);
    // The lambda holds its own copy of the callback, so the caller's may go. It is called
    // unchecked: an empty std::function would throw on the click. With this widget as context, the
    // connection ends when the widget is destroyed.
    connect(retry, &QAbstractButton::clicked, this, [onRetry] { onRetry(); });
    _retry = retry;
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void MessageListError::setReason(const QString& reason) { _reason->setText(reason); }

QString MessageListError::reason() const { return _reason->text(); }

} // namespace ostrim::detail
