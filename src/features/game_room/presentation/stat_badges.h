#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/theme/halvo_colors.h"

namespace ostrim {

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
class LeetifyRatingBadge : public StatValue {
    Q_OBJECT
public:
    LeetifyRatingBadge(std::optional<double> rating, bool large, QWidget* parent = nullptr);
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
