#pragma once

#include <optional>

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include "core/theme/halvo_colors.h"

namespace ostrim {

namespace game {

// The domain of the outside CS2 reputation site, named in the credits and on its link.
inline const QString reputationDomain = QStringLiteral("csrep.gg");
// The Steam community host named in the link dialog's help line and field hint.
inline const QString steamCommunityHost = QStringLiteral("steamcommunity.com");

// "—" without a value; else the number with exactly `decimals` digits after the point
// (halves away from zero, no grouping) and the suffix.
QString fmt(std::optional<double> value, int decimals = 0, const QString& suffix = {});
QString fmt(std::optional<qint64> value, int decimals = 0, const QString& suffix = {});

// The Premier rating in its two runs: "15," and "034".
struct PremierText {
    QString thousands;
    QString rest;
};
PremierText premierText(qint64 rating);
QRgb premierTierColor(qint64 rating);
QRgb faceitLevelColor(qint64 level);
// "+1.23", "-1.50"; "—" without a rating.
QString signedFixed(std::optional<double> value, int decimals = 2);
// success at or above 0, danger below (and for NaN); muted without a value.
Tint leetifyRatingTint(std::optional<double> rating);

Tint winrateColor(std::optional<double> pct);
Tint resultColor(const std::optional<QString>& result);

// Drops a leading "de_" and capitalises the rest ("de_mirage" reads "Mirage").
QString prettyMap(const QString& name);
QString prettyMapName(const std::optional<QString>& name);

// "2 minutes ago", "about a month ago"; a date in the future is "a moment ago".
QString relativeTime(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

// The points of a trend line drawn on a canvas, with the baseline's height.
struct SparklineGeometry {
    QList<QPointF> points;
    qreal baselineY = 0;
};
SparklineGeometry sparklineGeometry(const QList<double>& values, qreal width, qreal height, double baseline);

} // namespace game

} // namespace ostrim
