/*
 * Paints a statistic as a value over a small caption and builds the rating badges on top of that.
 * StatValue keeps runs of text, each with its own font and tint, and measures them alike in
 * sizeHint(), to claim space, and in paintEvent(), to place them. The Premier and Leetify badges
 * only choose runs and a caption for this base, while the FACEIT badge sets a painted level box
 * beside a StatValue. Tints are resolved against the current colours at each paint, so runs need
 * no rebuilding when the theme changes.
 */
#include "features/game_room/presentation/stat_badges.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>

#include "features/game_room/game_format.h"
#include "features/game_room/presentation/game_layout.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

// ---- StatValue ----

namespace {
// Used by both sizeHint() and paintEvent(); the caption fits the claimed height only while the two
// agree.
constexpr int kCaptionGap = 1;
}

StatValue::StatValue(QList<Run> runs, const QString& caption, int captionSize, QWidget* parent)
    : QWidget(parent), _runs(std::move(runs)), _caption(caption.toUpper()), _captionFont(game::captionFont(captionSize))
{
    detail::repaintOnThemeChange(this);
    // value() reads the member _runs, already filled here; the parameter runs has been moved from
    // and must not be used.
    setAccessibleName(value() + QLatin1Char(' ') + _caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Joins the runs with nothing between them, so "15," and "034" read "15,034". The accessible name
// and the cut text in paintEvent() both rely on this.
QString StatValue::value() const
{
    QString all;
    for (const Run& r : _runs) {
        all += r.text;
    }
    return all;
}

// Zero counts as a width; a negative one returns to the natural width. The new width acts through
// sizeHint(), so the layout has to be told to ask again.
void StatValue::setColumnWidth(int width)
{
    _width = width;
    updateGeometry();
}

// Alignment only moves text inside the width and never enters sizeHint(), so a repaint is enough.
void StatValue::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QSize StatValue::sizeHint() const
{
    qreal valueWidth = 0;
    qreal valueHeight = 0;
    for (const Run& r : _runs) {
        const QFontMetricsF fm(r.font);
        valueWidth += fm.horizontalAdvance(r.text);
        valueHeight = std::max(valueHeight, fm.height());
    }
    const QFontMetricsF caption(_captionFont);
    // Rounding up keeps the natural width from cutting its own text: runs of 48.7 over a caption
    // of 41 give 49. Rounded down to 48, paintEvent() would find 48.7 above 48.5 and draw an
    // ellipsis.
    const int width = _width >= 0 ? _width : int(std::ceil(std::max(valueWidth, caption.horizontalAdvance(_caption))));
    return QSize(width, int(std::ceil(valueHeight + kCaptionGap + caption.height())));
}

void StatValue::paintEvent(QPaintEvent*)
{
    const HalvoColors& colors = HalvoColorsContext::colors(this);
    QPainter p(this);
    qreal valueHeight = 0;
    qreal ascent = 0;
    qreal total = 0;
    for (const Run& r : _runs) {
        const QFontMetricsF fm(r.font);
        valueHeight = std::max(valueHeight, fm.height());
        ascent = std::max(ascent, fm.ascent());
        total += fm.horizontalAdvance(r.text);
    }
    const qreal w = width();
    // Runs share one baseline; a value too wide for the column is cut as one text.
    if (total > w + 0.5 && !_runs.isEmpty()) {
        // Half a pixel of excess is tolerated: in a width of 48, a total of 48.4 is still drawn
        // run by run, and 48.6 comes here. The joined text then takes the first run's font and
        // tint throughout.
        const Run& first = _runs.first();
        p.setFont(first.font);
        p.setPen(first.tint.resolve(colors));
        p.drawText(QRectF(0, 0, w, valueHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(first.font).elidedText(value(), Qt::ElideRight, w));
    } else {
        // With a width of 80 and a total of 50, x starts at 30 for right, 15 for centre and 0
        // otherwise. The tolerated excess can make it slightly negative, at most half a pixel.
        qreal x = _alignment & Qt::AlignRight ? w - total : _alignment & Qt::AlignHCenter ? (w - total) / 2 : 0;
        for (const Run& r : _runs) {
            p.setFont(r.font);
            p.setPen(r.tint.resolve(colors));
            // Drawing at a point puts the baseline at y, so the tallest ascent lets small runs
            // stand on the same line as large ones.
            p.drawText(QPointF(x, ascent), r.text);
            x += QFontMetricsF(r.font).horizontalAdvance(r.text);
        }
    }
    const QFontMetricsF caption(_captionFont);
    p.setFont(_captionFont);
    p.setPen(colors.textMuted);
    const QRectF line(0, valueHeight + kCaptionGap, w, caption.height());
    // The caption is cut on its own, so a short value can stand whole above a shortened caption.
    const QString shown = caption.elidedText(_caption, Qt::ElideRight, w);
    // The mask drops any vertical flag the caller passed, which would otherwise be combined with
    // AlignVCenter.
    p.drawText(line, int((_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

// ---- badges ----

namespace {

// Without a rating there is a single muted run. Otherwise the thousands and the rest share one
// tier colour and differ in size and weight, 22 against 15 when large and 14 against 10 when
// small.
QList<StatValue::Run> premierRuns(std::optional<qint64> rating, bool large)
{
    if (!rating) {
        return {{QStringLiteral("—"), game::font(large ? 22 : 13, 800), Tint::of(&HalvoColors::textMuted)}};
    }
    const game::PremierText text = game::premierText(*rating);
    const Tint tier = Tint::rgb(game::premierTierColor(*rating));
    return {{text.thousands, game::font(large ? 22 : 14, 800), tier}, {text.rest, game::font(large ? 15 : 10, 700), tier}};
}

} // namespace

// The runs are built before the base is constructed and have no setter, so a changed rating needs
// a new badge.
PremierBadge::PremierBadge(std::optional<qint64> rating, bool large, QWidget* parent)
    : StatValue(premierRuns(rating, large), QStringLiteral("PREMIER"), large ? 10 : 9, parent)
{
    setObjectName(QStringLiteral("premierBadge"));
}

// The optional is passed on unopened: both the text and the tint deal with a missing rating
// themselves.
LeetifyRatingBadge::LeetifyRatingBadge(std::optional<double> rating, bool large, QWidget* parent)
    : StatValue({{game::signedFixed(rating), game::font(large ? 22 : 13, 800), game::leetifyRatingTint(rating)}},
                QStringLiteral("LEETIFY"), large ? 10 : 9, parent)
{
    setObjectName(QStringLiteral("leetifyRatingBadge"));
}

// Holds the only copy of the level, which the outer badge reads back for its text and colour. Size
// and level are set once, at construction.
class FaceitLevelBadge::Box : public QWidget {
public:
    Box(std::optional<qint64> level, bool large) : _level(level), _large(large)
    {
        detail::repaintOnThemeChange(this);
        const int side = large ? 34 : 22;
        setFixedSize(side, side);
    }
    std::optional<qint64> _level;
    bool _large;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& colors = HalvoColorsContext::colors(this);
        const qreal border = _large ? 2 : 1.5;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the rectangle shrinks by half the border. With side 34
        // and border 2 it runs from 1 to 33, and the stroke fills 0 to 34 without being clipped.
        const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QColor fill = colors.surfaceHigh;
        QColor edge = colors.border;
        QColor text = colors.textMuted;
        // One level colour serves border, digits and, at 18 percent opacity, the fill. Without a
        // level the neutral theme colours set above remain.
        if (_level) {
            const QColor level = QColor::fromRgba(game::faceitLevelColor(*_level));
            fill = level;
            fill.setAlphaF(0.18);
            edge = level;
            text = level;
        }
        p.setPen(QPen(edge, border));
        p.setBrush(fill);
        p.drawRoundedRect(r, _large ? 7 : 5, _large ? 7 : 5);
        p.setPen(text);
        p.setFont(game::font(_large ? 16 : 11, 800));
        p.drawText(QRectF(rect()), Qt::AlignCenter, _level ? QString::number(*_level) : QStringLiteral("–"));
    }
};

FaceitLevelBadge::FaceitLevelBadge(std::optional<qint64> level, std::optional<qint64> elo, const QString& via, bool large,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("faceitLevelBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _box = new Box(level, large);
    // The source changes only the caption, and only on the exact text "leetify". A missing Elo
    // still gets a column with a dash, so the badge keeps its two parts.
    _elo = new StatValue({{elo ? QString::number(*elo) : QStringLiteral("—"), game::font(large ? 18 : 12, large ? 800 : 700),
                           Tint::of(&HalvoColors::textPrimary)}},
                         via == u"leetify" ? QStringLiteral("FACEIT · VIA LEETIFY") : QStringLiteral("FACEIT ELO"),
                         large ? 10 : 9);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(large ? 10 : 6);
    // Both children were made without a parent; adding them to a layout installed on this widget
    // hands their ownership to the badge.
    layout->addWidget(_box, 0, Qt::AlignVCenter);
    layout->addWidget(_elo, 0, Qt::AlignVCenter);
    // Given more room (a column as wide as its widest badge), the badge keeps to its start.
    layout->addStretch(1);
    // Comes last because it reads both children: level 8 with Elo 1500 gives "8 1500 FACEIT ELO".
    setAccessibleName(levelText() + QLatin1Char(' ') + _elo->accessibleName());
}

QString FaceitLevelBadge::levelText() const { return _box->_level ? QString::number(*_box->_level) : QStringLiteral("–"); }

// Uses the same lookup as the box's painting, so it matches the border and digits, not the faint
// fill.
std::optional<QColor> FaceitLevelBadge::levelColor() const
{
    if (!_box->_level) {
        return std::nullopt;
    }
    return QColor::fromRgba(game::faceitLevelColor(*_box->_level));
}

} // namespace ostrim
