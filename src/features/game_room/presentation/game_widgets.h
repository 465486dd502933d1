#pragma once

#include <optional>

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/theme/app_typography.h"
#include "features/game_room/game_format.h"
#include "shared/models/user.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/line_text.h"

namespace ostrim {

namespace game {

// A face of the type scale's family at any size and weight.
QFont font(int pixelSize, int weight);
// Small upper-case captions under values.
QFont captionFont(int pixelSize = 10);

detail::TextLabel* paragraph(const QString& text, TextStyle style, detail::ColorSlot color = nullptr);
QWidget* column(const QList<QWidget*>& items, int spacing);
// Items at their own widths from the left.
QWidget* row(const QList<QWidget*>& items, int spacing);
QWidget* leftAligned(QWidget* item);
// Lines the items of rows up in columns, whatever each one holds: the n-th item of every
// row is made as wide as the widest n-th item, so that what follows it starts at one place
// in every row (and rows that wrap, wrap alike). A column with nothing in it takes no room.
void alignColumns(const QList<QList<QWidget*>>& rows);

// The presence dot of a player's status: online while playing or online, offline when
// offline, none when unknown.
std::optional<UserStatus> presenceOf(const QString& status);

} // namespace game

// A label in upper case in its colour (textSecondary by default) on a fully rounded fill
// of that colour at 14 %.
class Pill : public QWidget {
    Q_OBJECT
public:
    explicit Pill(const QString& label, std::optional<Tint> color = std::nullopt, QWidget* parent = nullptr);

    // As shown: upper case.
    QString text() const { return _text; }
    Tint tint() const { return _tint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    Tint _tint;
};

// A placeholder block of a loading skeleton in surfaceHigh; a negative width fills the line.
class Bone : public QWidget {
    Q_OBJECT
public:
    Bone(qreal width, qreal height, bool round = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _round;
};

// The roster's loading state: a title bone and four rows of avatar, name and value.
class RosterSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit RosterSkeleton(QWidget* parent = nullptr);
};

// The player detail's loading state.
class DetailSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DetailSkeleton(QWidget* parent = nullptr);
};

// A value, in one or more runs of their own face and tint, over a small upper-case caption.
class StatValue : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
        Tint tint;
    };
    StatValue(QList<Run> runs, const QString& caption, int captionSize = 10, QWidget* parent = nullptr);

    QString value() const;
    QString caption() const { return _caption; }
    const QList<Run>& runs() const { return _runs; }
    // A fixed width in which both lines are cut with an ellipsis.
    void setColumnWidth(int width);
    // Left by default.
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Run> _runs;
    QString _caption;
    QFont _captionFont;
    int _width = -1;
    Qt::Alignment _alignment = Qt::AlignLeft;
};

// The CS2 Premier rating in its tier colour ("15," then "034"), or a muted "—".
class PremierBadge : public StatValue {
    Q_OBJECT
public:
    PremierBadge(std::optional<qint64> rating, bool large, QWidget* parent = nullptr);
};

// The Leetify rating as it comes, signed, green from 0 and red below; or a muted "—".
class LeetifyRatingChip : public StatValue {
    Q_OBJECT
public:
    LeetifyRatingChip(std::optional<double> rating, bool large, QWidget* parent = nullptr);
};

// The FACEIT level in a box of its colour, beside the Elo over its caption.
class FaceitLevelBadge : public QWidget {
    Q_OBJECT
public:
    FaceitLevelBadge(std::optional<qint64> level, std::optional<qint64> elo, const QString& via, bool large,
                     QWidget* parent = nullptr);

    // "–" without a level.
    QString levelText() const;
    // The box's colour: the level's, else none (the box is then grey).
    std::optional<QColor> levelColor() const;
    StatValue* eloColumn() const { return _elo; }

private:
    class Box;
    Box* _box;
    StatValue* _elo;
};

} // namespace ostrim
