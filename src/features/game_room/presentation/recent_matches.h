#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QWidget>

#include "core/state/container.h"
#include "features/game_room/game_format.h"
#include "features/game_room/game_room_records.h"

namespace ostrim {

class Section;

namespace game {

// The trend of the FACEIT matches (newest first): their K/D, oldest first.
QList<double> faceitTrend(const QList<FaceitMatch>& matches);
// The same for Leetify matches, from their rating as stored.
QList<double> leetifyTrend(const QList<LeetifyMatch>& matches);
// Why there are no recent matches; "No recent matches yet." when every source answered.
QString noMatchesReason(const PlayerSources& sources, const std::optional<FaceitProfile>& faceit);
// "+5.23" for 0.0523; "—" without a rating.
QString leetifyMatchRating(std::optional<double> rating);
// "13 : 9", or "—" when either score is missing.
QString leetifyScore(const LeetifyMatch& match);

} // namespace game

// A trend line over the full width, around a baseline that is always in range; an empty
// box of the height with fewer than two values.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    Sparkline(QList<double> values, qreal height, double baseline, QWidget* parent = nullptr);

    const QList<double>& values() const { return _values; }
    double baseline() const { return _baseline; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> _values;
    double _baseline;
};

// One FACEIT match: map and score, K/D/A, ADR, HS, K/D, mode, when, and a link to its
// page when it has one.
class FaceitMatchRow : public QWidget {
    Q_OBJECT
public:
    FaceitMatchRow(state::Container& container, const FaceitMatch& match, const QDateTime& now = QDateTime::currentDateTime(),
                   QWidget* parent = nullptr);

    Tint resultTint() const { return _tint; }
    QString scoreText() const { return _score; }
    // The "Open on FACEIT" button, nullptr without a link.
    QWidget* openButton() const { return _open; }
    // What the line shows, in order (the mode's place is there, empty, without a mode).
    const QList<QWidget*>& items() const { return _items; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint _tint;
    QString _score;
    QWidget* _open = nullptr;
    QList<QWidget*> _items;
};

// One Leetify match: map and score, rating, reaction time, head accuracy, source, when.
class LeetifyMatchRow : public QWidget {
    Q_OBJECT
public:
    LeetifyMatchRow(const LeetifyMatch& match, const QDateTime& now = QDateTime::currentDateTime(), QWidget* parent = nullptr);

    Tint resultTint() const { return _tint; }
    QString scoreText() const { return _score; }
    // What the line shows, in order (the source's place is there, empty, without a source).
    const QList<QWidget*>& items() const { return _items; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint _tint;
    QString _score;
    QList<QWidget*> _items;
};

// The "Recent matches" block: FACEIT matches when there are any, else Leetify's, else the
// reason there are none.
Section* makeRecentMatches(state::Container& container, const PlayerSources& sources,
                           const std::optional<LeetifyProfile>& leetify, const std::optional<FaceitProfile>& faceit,
                           const QDateTime& now = QDateTime::currentDateTime());

} // namespace ostrim
