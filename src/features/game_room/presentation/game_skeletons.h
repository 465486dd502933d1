#pragma once

#include <QWidget>

namespace ostrim {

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
