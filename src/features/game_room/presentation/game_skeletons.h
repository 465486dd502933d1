#pragma once

#include <QWidget>

namespace ostrim {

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

} // namespace ostrim
