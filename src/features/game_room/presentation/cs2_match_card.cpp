/*
 * Shows one match message as a card of child widgets over a painted box. A message is first parsed
 * into the model, then rebuild replaces the whole child tree from it, and paintEvent draws the
 * background, outline and coloured left edge behind the children. The model is the only link
 * between these steps, so it must be set before rebuild runs. The edge width is shared by the
 * layout margin and the painting, which keeps the text clear of the bar.
 */
#include "features/game_room/presentation/cs2_match_card.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "features/game_room/presentation/game_layout.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/line_text.h"

namespace ostrim {

namespace {

// Both colours carry a full alpha byte, because RoundSquare reads them with fromRgba, which
// honours it. They do not follow the theme.
constexpr QRgb kCtBlue = 0xFF5B9BD5;
constexpr QRgb kTOrange = 0xFFD9A24A;
constexpr int kEdge = 3;
constexpr int kRadius = 8;

// ScoreColon measures these same two fonts to line up with teamScore, so a change of size belongs
// here and not at one of the users.
QFont scoreFont() { return game::font(26, 800); }
QFont scoreCaptionFont() { return game::font(10, 700); }

// A side's score over its label, starred for the player's own side.
QWidget* teamScore(const QString& label, qint64 score, QRgb color, bool mine)
{
    auto* value = new detail::LineText(QString::number(score), scoreFont(), Tint::rgb(color));
    value->setTabular(true);
    value->setElideMode(Qt::ElideNone);
    // Built from the bare label, so the object name stays "teamScoreCT" whether or not the side is
    // starred.
    value->setObjectName(QStringLiteral("teamScore") + label);
    auto* caption = new detail::LineText(mine ? label + QStringLiteral(" ★") : label, scoreCaptionFont(), Tint::of(&HalvoColors::textMuted));
    caption->setElideMode(Qt::ElideNone);
    caption->setObjectName(QStringLiteral("teamLabel") + label);
    QWidget* column = game::column({value, caption}, 0);
    // Fixed both ways, so spare width in the score row goes to its stretch and not into the
    // columns.
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return column;
}

// The colon between the scores, its dots on the middle of the figures beside it: a face's
// own colon sits at the middle of small letters, low beside figures. As tall as a score's
// column (figures over a caption), the figures' line at its top.
class ScoreColon : public QWidget {
public:
    ScoreColon()
    {
        setObjectName(QStringLiteral("scoreColon"));
        detail::repaintOnThemeChange(this);
        _line = int(std::ceil(QFontMetricsF(scoreFont()).height()));
        // The height adds a figures line and a caption line with no gap, matching the zero spacing
        // in teamScore. With both aligned to the bottom of the row, their tops then meet too. The
        // width is the colon's advance rounded up, plus 2 pixels.
        setFixedSize(int(std::ceil(QFontMetricsF(_font).horizontalAdvance(QLatin1Char(':')))) + 2,
                     _line + int(std::ceil(QFontMetricsF(scoreCaptionFont()).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QFontMetricsF figures(scoreFont());
        // Where the figures' line, centred in its height, has the middle of its figures.
        const qreal middle = (_line - figures.height()) / 2 + figures.ascent() - figures.capHeight() / 2;
        // Measured from the text's origin on the baseline, so the rectangle's top is negative for
        // ink above it.
        const QRectF dots = QFontMetricsF(_font).tightBoundingRect(QStringLiteral(":"));
        QPainter p(this);
        p.setFont(_font);
        p.setPen(HalvoColorsContext::colors(this).textMuted);
        // Taking off the ink's own offset puts the dots, not the glyph's box, in the centre. With
        // a middle of 15 and dots centred at -5, the baseline goes to 20 and the dots land on 15.
        p.drawText(QPointF((width() - dots.width()) / 2 - dots.left(), middle - dots.center().y()), QStringLiteral(":"));
    }

private:
    QFont _font = game::font(22, 700);
    int _line = 0;
};

// One round of the strip, in the winner's colour. It needs no repaint on a theme change because
// both colours are constants.
class RoundSquare : public QWidget {
public:
    explicit RoundSquare(bool ct) : _ct(ct) { setFixedSize(10, 10); }
    bool _ct;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(_ct ? kCtBlue : kTOrange));
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

} // namespace

bool Cs2MatchCard::canRender(const std::optional<QJsonObject>& metadata) { return MatchCardModel::isMatch(metadata); }

Cs2MatchCard::Cs2MatchCard(state::Container&, const Message& message, QWidget* parent)
    : QWidget(parent), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("cs2MatchCard"));
    detail::repaintOnThemeChange(this);
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The extra kEdge on the left leaves the same 12 pixels between bar and text as on the right
    // side.
    _layout->setContentsMargins(kEdge + 12, 10, 12, 10);
    _layout->setSpacing(0);
    // A gap above the box: the layout and paintEvent both work inside the contents rectangle, so
    // neither uses these 4 pixels.
    setContentsMargins(0, 4, 0, 0);
    // Comes last because rebuild adds its content to the layout set up above.
    setMessage(message);
}

void Cs2MatchCard::setMessage(const Message& message)
{
    // A message without metadata reads as an empty object and gives a live card with an unknown
    // map and zero scores.
    _model = MatchCardModel::fromMetadata(message.metadata.value_or(QJsonObject{}));
    rebuild();
    // The card paints the edge colour itself, so new children alone would not refresh it.
    update();
}

void Cs2MatchCard::rebuild()
{
    // Null on the first call, which delete accepts. Later it destroys the old children at once and
    // takes them out of the layout, so no pointer to a child may be kept across setMessage, and a
    // child's own event handler must not lead here.
    delete _content;
    _content = new QWidget;
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Made taller than it needs (beside a card that says more), the card keeps its lines at
    // the top.
    _layout->addWidget(_content, 0, Qt::AlignTop);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (_model.live) {
        auto* dot = new detail::GlyphView(QStringLiteral("circle"), 8, &HalvoColors::statusOnline, QSize(8, 8));
        top->addWidget(dot, 0, Qt::AlignVCenter);
    }
    QFont badgeFont = game::font(11, 800);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    auto* badge = new detail::LineText(_model.badge, badgeFont, _model.edge);
    badge->setObjectName(QStringLiteral("matchBadge"));
    badge->setElideMode(Qt::ElideNone);
    top->addWidget(badge, 0, Qt::AlignVCenter);
    auto* map = new detail::LineText(_model.mapLine, game::font(12, 400), Tint::of(&HalvoColors::textSecondary));
    map->setObjectName(QStringLiteral("matchMap"));
    // Ignoring the width hint keeps a long map name from widening the card; the stretch of 1 then
    // gives it whatever the badge and round leave.
    map->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    top->addWidget(map, 1, Qt::AlignVCenter);
    if (_model.live) {
        auto* round = new detail::LineText(_model.roundText, game::font(12, 400), Tint::of(&HalvoColors::textMuted));
        round->setObjectName(QStringLiteral("matchRound"));
        round->setElideMode(Qt::ElideNone);
        top->addWidget(round, 0, Qt::AlignVCenter);
    }
    column->addLayout(top);

    auto* scores = new QHBoxLayout;
    scores->setSpacing(10);
    scores->addWidget(teamScore(QStringLiteral("CT"), _model.scoreCt, kCtBlue, _model.ctMine), 0, Qt::AlignBottom);
    scores->addWidget(new ScoreColon, 0, Qt::AlignBottom);
    scores->addWidget(teamScore(QStringLiteral("T"), _model.scoreT, kTOrange, _model.tMine), 0, Qt::AlignBottom);
    scores->addStretch(1);
    auto* kda = new detail::LineText(_model.kda, game::font(15, 700), Tint::of(&HalvoColors::textPrimary));
    kda->setObjectName(QStringLiteral("matchKda"));
    kda->setTabular(true);
    kda->setElideMode(Qt::ElideNone);
    kda->setAlignment(Qt::AlignRight);
    auto* caption = new detail::LineText(_model.kdaCaption, game::font(10, 500), Tint::of(&HalvoColors::textMuted));
    caption->setObjectName(QStringLiteral("matchKdaCaption"));
    caption->setElideMode(Qt::ElideNone);
    caption->setAlignment(Qt::AlignRight);
    QWidget* player = game::column({kda, caption}, 1);
    scores->addWidget(player, 0, Qt::AlignBottom);
    column->addLayout(scores);

    if (_model.playerName) {
        auto* name = new detail::LineText(*_model.playerName, game::font(12, 400), Tint::of(&HalvoColors::textSecondary));
        name->setObjectName(QStringLiteral("matchPlayerName"));
        column->addWidget(name);
    }
    // With no rounds the strip is left out altogether, so the column adds no empty gap for it.
    if (!_model.roundWinsCt.isEmpty()) {
        auto* strip = new QWidget;
        strip->setObjectName(QStringLiteral("roundStrip"));
        auto* flow = new FlowLayout(strip, 3, 3);
        for (bool ct : _model.roundWinsCt) {
            flow->addWidget(new RoundSquare(ct));
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the layout that the strip's height depends on the width it is given.
        policy.setHeightForWidth(true);
        strip->setSizePolicy(policy);
        column->addWidget(strip);
    }
}

void Cs2MatchCard::paintEvent(QPaintEvent*)
{
    const HalvoColors& colors = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset makes it fill whole pixels: a
    // box from 0 to 100 becomes 0.5 to 99.5, and the line covers 0 to 1 and 99 to 100.
    const QRectF box = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = detail::roundedPath(box, kRadius);
    p.fillPath(shape, colors.surface);
    p.setPen(QPen(colors.border, 1));
    p.drawPath(shape);
    // The left edge, inside the rounded outline.
    p.save();
    p.setClipPath(shape);
    // Undoes the half-pixel inset so the bar starts on a whole pixel and spans the full height;
    // the clip rounds its corners.
    p.fillRect(QRectF(box.left() - 0.5, box.top() - 0.5, kEdge, box.height() + 1), _model.edge.resolve(colors));
    p.restore();
}

} // namespace ostrim
