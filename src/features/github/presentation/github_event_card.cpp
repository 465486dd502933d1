/*
 * Turns a message's metadata into a compact card: a raised box with a coloured stripe, a title
 * line and, when there is detail text, a second line. The constructor summarizes the metadata once
 * and builds the labels and glyphs from that summary; paintEvent draws only the frame behind them.
 * Whether the summary has a url decides the behaviour: with one, a click goes to openWebLink,
 * without one the card is disabled.
 */
#include "features/github/presentation/github_event_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim {

namespace {
constexpr int kStripe = 3;
constexpr int kGapAbove = 8;
constexpr qreal kRadius = 6;
} // namespace

bool GithubEventCard::canRender(const std::optional<QJsonObject>& metadata) { return isGithubEvent(metadata); }

GithubEventCard::GithubEventCard(state::Container& container, const Message& message, QWidget* parent)
    : Pressable(QAccessible::Link, parent), _container(container),
      _summary(summarizeGithubEvent(message.metadata.value_or(QJsonObject{})))
{
    // Without a page it is a text, not a link: told before a screen reader first asks.
    if (!_summary.url) {
        setAccessibleRole(QAccessible::StaticText);
    }
    setMaximumWidth(kMaxWidth);
    setAccessibleName(_summary.title);
    setAccessibleDescription(_summary.detail);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* title = new detail::LineText(_summary.title, [] {
        QFont f = AppTypography::font(TextStyle::bodyMedium);
        f.setWeight(QFont::DemiBold);
        return f;
    }(), &HalvoColors::textPrimary);
    title->setObjectName(QStringLiteral("eventTitle"));
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* icon = new detail::GlyphView(_summary.icon, 16, _summary.color, QSize(18, 18));
    icon->setObjectName(QStringLiteral("eventIcon"));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(hbox({icon, title}, 6, false));
    if (!_summary.detail.isEmpty()) {
        auto* detail = new detail::LineText(_summary.detail, AppTypography::font(TextStyle::bodySmall), &HalvoColors::textMuted);
        detail->setObjectName(QStringLiteral("eventDetail"));
        detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(detail);
    }
    auto* row = new QHBoxLayout(this);
    // Left is 3 + 10 = 13 px, which clears the stripe. Top is 8 + 8 = 16 px because the upper 8 px
    // lie outside the painted box, so the text has 8 px of air above and below inside it.
    row->setContentsMargins(kStripe + 10, kGapAbove + 8, 10, 8);
    row->setSpacing(8);
    row->addLayout(column, 1);
    if (_summary.url) {
        auto* open = new detail::GlyphView(QStringLiteral("open_in_new"), 14, &HalvoColors::textMuted, QSize(16, 16));
        open->setObjectName(QStringLiteral("openIcon"));
        row->addWidget(open, 0, Qt::AlignVCenter);
        connect(this, &QAbstractButton::clicked, this, [this] { openWebLink(_container, *_summary.url); });
    } else {
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setEnabled(false);
    }
}

QSize GithubEventCard::sizeHint() const { return QSize(kMaxWidth, QWidget::sizeHint().height()); }

void GithubEventCard::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is sharp and not cut by
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, kGapAbove + 0.5, -0.5, -0.5);
    const QPainterPath shape = detail::roundedPath(box, kRadius);
    p.fillPath(shape, c.surfaceRaised);
    p.save();
    // The clip makes the square stripe follow the rounded corners. It is dropped before the border
    // is drawn, or the outer half of that line would be lost.
    p.setClipPath(shape);
    p.fillRect(QRectF(box.left(), box.top(), kStripe, box.height()), c.*_summary.color);
    p.restore();
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    paintFocusMark(p, box.adjusted(-0.5, -0.5, 0.5, 0.5), kRadius);
}

} // namespace ostrim
