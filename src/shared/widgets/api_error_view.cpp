/*
 * Builds a centred column of a glyph, the wrapped message and, when a callback is given, a retry
 * button. The error becomes text once, at construction, and equal stretches above and below keep
 * the column in the middle.
 */
#include "shared/widgets/api_error_view.h"

#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {
constexpr int kInset = 24;
constexpr int kGlyph = 32;
constexpr int kGap = 12;
} // namespace

ApiErrorView::ApiErrorView(std::exception_ptr error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), _message(friendlyApiError(error))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new detail::GlyphView(QStringLiteral("cloud_off"), kGlyph, &HalvoColors::textMuted,
                                            QSize(kGlyph, kGlyph), this),
                      0, Qt::AlignHCenter);
    column->addSpacing(kGap);
    auto* text = new detail::TextLabel(_message, TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(text);
    // Calling an empty std::function throws, so the button exists only when there is something to
    // call.
    if (onRetry) {
        column->addSpacing(kGap);
        auto* retry = new detail::KitButton(tr("Try again"), detail::ButtonKind::text, this);
        // The connection owns the callback from here on, and `onRetry` must not be used
        // afterwards.
        connect(retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        _retry = retry;
    }
    column->addStretch(1);
}

} // namespace ostrim
