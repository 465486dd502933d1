/*
 * Builds and paints the strip that names the message being answered or edited. The kind is fixed
 * at construction and picks the icon, the wording and whether the author shows; setMessage() fills
 * in the author and preview afterwards. The close button only calls onCancel, so taking the strip
 * away is left to the caller.
 */
#include "features/messages/presentation/composer_banner.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"
#include "features/messages/message_format.h"
#include "features/messages/presentation/message_document.h"
#include "shared/utils/shown_text.h"

namespace ostrim::detail {

ComposerBanner::ComposerBanner(Kind kind, std::function<void()> onCancel, QWidget* parent) : QWidget(parent), _kind(kind)
{
    repaintOnThemeChange(this);
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 0, 24, 0);
    row->setSpacing(6);
    row->addWidget(new GlyphView(kind == Kind::reply ? QStringLiteral("reply") : QStringLiteral("edit"), 16,
                                 &HalvoColors::textSecondary, QSize(18, 18), this));
    _lead = new TextLabel(kind == Kind::reply ? QStringLiteral("Replying to ") : QStringLiteral("Editing message"),
                          TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    row->addWidget(_lead);
    _who = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::accent, this);
    _who->setWeight(600);
    // setMessage() fills the author for both kinds; while editing it stays hidden, and lead()
    // leaves it out as well.
    _who->setVisible(kind == Kind::reply);
    row->addWidget(_who);
    _preview = new ElidedLabel(QString(), TextStyle::bodySmall, &HalvoColors::textMuted, this);
    // The preview alone stretches, which pushes the close button to the right end.
    row->addWidget(_preview, 1);
    auto* close = new IconButton(QStringLiteral("close"), 14, &HalvoColors::textSecondary, QSize(24, 24),
                                 kind == Kind::reply ? QStringLiteral("Cancel reply") : QStringLiteral("Cancel edit"), this);
    // The callback is copied into the connection and must not be empty, since calling an empty
    // std::function throws.
    connect(close, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    _close = close;
    row->addWidget(close);
}

void ComposerBanner::setMessage(const Message& message)
{
    _who->setText(shownAuthorName(message));
    // The strip has one line, so line breaks and runs of spaces become single spaces.
    _preview->setText(shownTextOf(message.content).simplified());
}

// The lead's own trailing space parts it from the name: "Replying to " and "ada" give "Replying to
// ada".
QString ComposerBanner::lead() const { return _lead->text() + (_kind == Kind::reply ? _who->text() : QString()); }

QString ComposerBanner::preview() const { return _preview->text(); }

void ComposerBanner::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surface);
    // The box starts 16 px in from both sides; the layout's margins of 28 and 24 leave 12 and 8 px
    // inside it.
    p.drawRoundedRect(QRectF(rect()).adjusted(16, 2, -16, 0), 8, 8);
}

} // namespace ostrim::detail
