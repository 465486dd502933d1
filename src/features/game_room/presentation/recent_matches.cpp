/*
 * Turns the matches of one service into a Section with a trend line and a row per match.
 * makeRecentMatches picks FACEIT if it has matches and Leetify otherwise, never a mix, and
 * explains the gap when both are empty. The rows are built first and keep a list of their items;
 * these lists are then handed over together so that the columns line up from row to row. The two
 * row types share buildFrame for the layout and paintFrame for the card, and differ in the numbers
 * they show.
 */
#include "features/game_room/presentation/recent_matches.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/game_room/presentation/game_pill.h"
#include "features/game_room/presentation/stat_badges.h"
#include "features/game_room/presentation/player_detail.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/theme_change.h"
#include "core/theme/halvo_colors.h"
#include "features/game_room/game_format.h"
#include "shared/widgets/line_text.h"

namespace ostrim {

namespace game {

namespace {

// The values of the matches that have one, oldest first. The services' texts may read as
// "NaN" or "Infinity", which no line can be drawn through: such a match has no value.
template <class Match>
QList<double> trendOf(const QList<Match>& matches, std::optional<double> Match::*value)
{
    // The lists are walked from the back because a trend reads from left to right in time. Newest
    // first, 1.2, none, NaN and 0.8 become {0.8, 1.2}; the result can be shorter than the list.
    // The pointer to member lets one function serve both kinds of match.
    QList<double> values;
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        if (const std::optional<double>& v = (*it).*value; v && std::isfinite(*v)) {
            values.append(*v);
        }
    }
    return values;
}

} // namespace

QList<double> faceitTrend(const QList<FaceitMatch>& matches) { return trendOf(matches, &FaceitMatch::kd); }

QList<double> leetifyTrend(const QList<LeetifyMatch>& matches) { return trendOf(matches, &LeetifyMatch::leetifyRating); }

// Asks in the order in which makeRecentMatches prefers the services. A problem with FACEIT is
// therefore named first, even if Leetify has one too.
QString noMatchesReason(const PlayerSources& sources, const std::optional<FaceitProfile>& faceit)
{
    if (const auto reason = sources.faceitReason()) {
        return *reason;
    }
    // A status without an explanation does not end the search: it goes on to Leetify and at last
    // to the general text, so the result is never empty for lack of a known status.
    if (faceit && faceit->matchesStatus != u"ok") {
        if (const auto reason = PlayerSources::explain(QStringLiteral("FACEIT"), faceit->matchesStatus)) {
            return *reason;
        }
    }
    if (const auto reason = sources.leetifyReason()) {
        return *reason;
    }
    return QStringLiteral("No recent matches yet.");
}

QString leetifyMatchRating(std::optional<double> rating)
{
    if (!rating) {
        return QStringLiteral("—");
    }
    // The rating comes as a fraction and is shown in hundredths: 0.0345 is formatted as 3.45 with
    // two decimals. The trend line uses the unscaled values, which changes nothing about its
    // shape.
    return signedFixed(*rating * 100, 2);
}

QString leetifyScore(const LeetifyMatch& match)
{
    // Half a score would mislead, so one missing side gives the same dash as two. Complete scores
    // read like "13 : 7".
    if (!match.scoreA || !match.scoreB) {
        return QStringLiteral("—");
    }
    return QString::number(*match.scoreA) + QStringLiteral(" : ") + QString::number(*match.scoreB);
}

} // namespace game

namespace {

// The stripe is painted, not laid out, so buildFrame has to keep its place free by the same
// numbers: a left margin of 10 + 3 + 10 = 23 pixels.
constexpr int kStripe = 3;
constexpr int kStripeHeight = 44;
constexpr int kPad = 10;

StatValue* number(const QString& label, const QString& value)
{
    return new StatValue({{value, game::font(13, 700), Tint::of(&HalvoColors::textPrimary)}}, label, 9);
}

QWidget* mapAndScore(const std::optional<QString>& map, const QString& score, Tint tint)
{
    auto* name = new detail::LineText(game::prettyMapName(map), game::font(13, 700), Tint::of(&HalvoColors::textPrimary));
    auto* result = new detail::LineText(score, game::font(12, 700), tint);
    result->setObjectName(QStringLiteral("matchScore"));
    QWidget* pair = game::column({name, result}, 2);
    // The fixed width makes the numbers after it start at the same place in each row, however long
    // the map name is.
    pair->setFixedWidth(96);
    return pair;
}

detail::LineText* when(const std::optional<QDateTime>& date, const QDateTime& now)
{
    // Without a date the label is still created with an empty text. The rows are aligned item by
    // item, so leaving one out would shift the columns; pillPlace returns an empty widget for the
    // same reason.
    auto* text = new detail::LineText(date ? game::relativeTime(*date, now) : QString(), game::font(11, 400),
                              Tint::of(&HalvoColors::textMuted));
    text->setObjectName(QStringLiteral("matchWhen"));
    text->setElideMode(Qt::ElideNone);
    return text;
}

// A pill at its own width at the start of a place the rows line up (empty without a text).
QWidget* pillPlace(const std::optional<QString>& text) { return text ? game::leftAligned(makePill(*text)) : new QWidget; }

// The frame both rows share: the result stripe, then a line of items that wraps.
void buildFrame(QWidget* row, const QList<QWidget*>& items, QWidget* trailing)
{
    detail::repaintOnThemeChange(row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kPad + kStripe + 10, 8, kPad, 8);
    layout->setSpacing(8);
    auto* line = new QWidget;
    auto* flow = new FlowLayout(line, 12, 4);
    flow->setItemAlignment(Qt::AlignVCenter);
    // Ignored keeps the items from setting the width of the row. The line takes what the trailing
    // widget leaves over and wraps its items there.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    line->setSizePolicy(policy);
    for (QWidget* item : items) {
        flow->addWidget(item);
    }
    layout->addWidget(line, 1, Qt::AlignVCenter);
    // Stands outside the wrapping line, so it stays at the right edge and centred even when the
    // items take several lines. It may be nullptr.
    if (trailing) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // Room for the stripe plus the margins of 8 above and below, 60 in all. A row whose items wrap
    // may grow beyond that.
    row->setMinimumHeight(kStripeHeight + 16);
}

// May be called only from the paintEvent of `row`, since it opens a painter on it. The tint is
// resolved here and not when the row is built, so that it follows the theme.
void paintFrame(QWidget* row, Tint tint)
{
    const HalvoColors& colors = HalvoColorsContext::colors(row);
    QPainter p(row);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(row->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colors.border, 1));
    p.setBrush(colors.surfaceRaised);
    p.drawRoundedRect(card, 8, 8);
    // The stripe keeps its height and is centred: it starts at 8 in a row of 60 and at 18 in a row
    // of 80.
    const QRectF stripe(kPad, (row->height() - kStripeHeight) / 2.0, kStripe, kStripeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(tint.resolve(colors));
    p.drawRoundedRect(stripe, kStripe / 2.0, kStripe / 2.0);
}

} // namespace

// ---- Sparkline ----

Sparkline::Sparkline(QList<double> values, qreal height, double baseline, QWidget* parent)
    : QWidget(parent), _values(std::move(values)), _baseline(baseline)
{
    setObjectName(QStringLiteral("sparkline"));
    detail::repaintOnThemeChange(this);
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Sparkline::sizeHint() const { return QSize(120, height()); }

void Sparkline::paintEvent(QPaintEvent*)
{
    // Calculated anew on each paint, because the points depend on the current width. A single
    // point makes no line, so nothing is drawn below two.
    const game::SparklineGeometry g = game::sparklineGeometry(_values, width(), height(), _baseline);
    if (g.points.size() < 2) {
        return;
    }
    const HalvoColors& colors = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.moveTo(g.points.first());
    for (qsizetype i = 1; i < g.points.size(); ++i) {
        fill.lineTo(g.points[i]);
    }
    // The area is closed along the bottom edge of the widget, not along the baseline. It is
    // painted first so that the baseline and the trend stay visible on top of it.
    fill.lineTo(g.points.last().x(), height());
    fill.lineTo(g.points.first().x(), height());
    fill.closeSubpath();
    p.fillPath(fill, colors.accentSoft);
    p.setPen(QPen(colors.border, 1));
    p.drawLine(QPointF(3, g.baselineY), QPointF(width() - 3, g.baselineY));
    QPen line(colors.accent, 1.5);
    line.setJoinStyle(Qt::RoundJoin);
    line.setCapStyle(Qt::RoundCap);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(g.points.constData(), int(g.points.size()));
    p.setPen(Qt::NoPen);
    p.setBrush(colors.accent);
    // Marks the newest match, which is the last point because the trends run from oldest to
    // newest.
    p.drawEllipse(g.points.last(), 2.5, 2.5);
}

// ---- rows ----

FaceitMatchRow::FaceitMatchRow(state::Container& container, const FaceitMatch& match, const QDateTime& now, QWidget* parent)
    : QWidget(parent), _tint(game::resultColor(match.result)), _score(match.score.value_or(QStringLiteral("—")))
{
    setObjectName(QStringLiteral("faceitMatchRow"));
    // Seven items with the two added below, whatever the match lacks. Their number and order must
    // be the same in each row, as the columns are formed by position.
    QList<QWidget*> items{mapAndScore(match.map, _score, _tint),
                          number(QStringLiteral("K / D / A"), game::fmt(match.kills) + QStringLiteral(" / ")
                                                                  + game::fmt(match.deaths) + QStringLiteral(" / ")
                                                                  + game::fmt(match.assists)),
                          number(QStringLiteral("ADR"), game::fmt(match.adr, 0)),
                          number(QStringLiteral("HS"), game::fmt(match.hsPct, 0, QStringLiteral("%"))),
                          number(QStringLiteral("K/D"), game::fmt(match.kd, 2))};
    items << pillPlace(match.gameMode) << when(match.startedAt, now);
    if (match.faceitUrl) {
        auto* open = new detail::IconButton(QStringLiteral("open_in_new"), 16, &HalvoColors::textSecondary, QSize(26, 26),
                                            QStringLiteral("Open on FACEIT"));
        open->setObjectName(QStringLiteral("openOnFaceit"));
        // The click comes after the match record may be gone, so the link is copied. The container
        // is kept as a pointer and must outlive the row.
        state::Container* c = &container;
        const QString link = *match.faceitUrl;
        connect(open, &QAbstractButton::clicked, open, [c, link] { openWebLink(*c, link); });
        _open = open;
    }
    buildFrame(this, items, _open);
    // Only pointers for aligning the columns. The widgets belong to the row, so the list is valid
    // just as long as the row is.
    _items = items;
}

void FaceitMatchRow::paintEvent(QPaintEvent*) { paintFrame(this, _tint); }

LeetifyMatchRow::LeetifyMatchRow(const LeetifyMatch& match, const QDateTime& now, QWidget* parent)
    : QWidget(parent), _tint(game::resultColor(match.outcome)), _score(game::leetifyScore(match))
{
    setObjectName(QStringLiteral("leetifyMatchRow"));
    QList<QWidget*> items{mapAndScore(match.mapName, _score, _tint),
                          number(QStringLiteral("RATING"), game::leetifyMatchRating(match.leetifyRating)),
                          number(QStringLiteral("REACTION"), game::fmt(match.reactionTimeMs, 0, QStringLiteral("ms"))),
                          number(QStringLiteral("HS ACC"), game::fmt(match.accuracyHead, 0, QStringLiteral("%")))};
    items << pillPlace(match.dataSource) << when(match.finishedAt, now);
    // There is no link to open here, so a narrow spacer takes the place of the button at the end
    // of the row.
    auto* gap = new QWidget;
    gap->setFixedWidth(4);
    buildFrame(this, items, gap);
    _items = items;
}

void LeetifyMatchRow::paintEvent(QPaintEvent*) { paintFrame(this, _tint); }

// ---- the block ----

Section* makeRecentMatches(state::Container& container, const PlayerSources& sources,
                           const std::optional<LeetifyProfile>& leetify, const std::optional<FaceitProfile>& faceit,
                           const QDateTime& now)
{
    const bool fromFaceit = faceit && !faceit->matches.isEmpty();
    // Becomes true only if FACEIT has no matches. After the early return below, not fromFaceit
    // therefore means that leetify holds a value and may be dereferenced.
    const bool fromLeetify = !fromFaceit && leetify && !leetify->recentMatches.isEmpty();
    if (!fromFaceit && !fromLeetify) {
        return new Section(QStringLiteral("Recent matches"), nullptr, game::noMatchesReason(sources, faceit));
    }
    const QList<double> trend = fromFaceit ? game::faceitTrend(faceit->matches) : game::leetifyTrend(leetify->recentMatches);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The caption counts the plotted values and the pill counts all matches. With 20 matches of
    // which 18 have a K/D, the caption ends in 18 and the pill says "20 matches". With fewer than
    // two values both caption and line are left out.
    if (trend.size() >= 2) {
        auto* caption = new detail::LineText((fromFaceit ? QStringLiteral("K/D over the last ") : QStringLiteral("Leetify rating over the last "))
                                         + QString::number(trend.size()),
                                     game::font(11, 400), Tint::of(&HalvoColors::textMuted));
        caption->setObjectName(QStringLiteral("trendCaption"));
        column->addWidget(caption);
        column->addSpacing(4);
        // The baseline is the neutral value of each measure: a K/D of 1 means as many kills as
        // deaths, and a Leetify rating is neutral at 0.
        column->addWidget(new Sparkline(trend, 40, fromFaceit ? 1 : 0));
        column->addSpacing(10);
    }
    qsizetype count = 0;
    // The numbers, the chips and the times in columns from row to row.
    QList<QList<QWidget*>> columns;
    if (fromFaceit) {
        count = faceit->matches.size();
        for (const FaceitMatch& match : faceit->matches) {
            // All rows get the same `now`, so their relative times are measured from one moment.
            auto* row = new FaceitMatchRow(container, match, now);
            columns.append(row->items());
            column->addWidget(row);
            column->addSpacing(6);
        }
    } else {
        count = leetify->recentMatches.size();
        for (const LeetifyMatch& match : leetify->recentMatches) {
            auto* row = new LeetifyMatchRow(match, now);
            columns.append(row->items());
            column->addWidget(row);
            column->addSpacing(6);
        }
    }
    // Has to wait until the last row exists, since it takes the items of all of them at once.
    game::alignColumns(columns);
    return new Section(fromFaceit ? QStringLiteral("Recent matches · FACEIT") : QStringLiteral("Recent matches · Leetify"),
                       content, std::nullopt, makePill(QString::number(count) + QStringLiteral(" matches")));
}

} // namespace ostrim
