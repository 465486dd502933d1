/*
 * Lays out grey placeholder bones in the rough shape of the roster and of the player detail; the
 * widgets hold no data and are replaced whole once there is something to show.
 */
#include "features/game_room/presentation/game_skeletons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/widgets/skeleton.h"

namespace ostrim {

RosterSkeleton::RosterSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSkeleton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(new detail::SkeletonBone(140, 14));
    // The number of lines is fixed, as the roster's real length is not known while it loads.
    for (int i = 0; i < 4; ++i) {
        // Made without a parent: addLayout takes the line over and makes its bones children of
        // this widget.
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new detail::SkeletonBone(32, 32, detail::BoneShape::disc));
        line->addWidget(new detail::SkeletonBone(-1, 12));
        line->addWidget(new detail::SkeletonBone(60, 12));
        layout->addLayout(line);
    }
    layout->addStretch(1);
}

DetailSkeleton::DetailSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("detailSkeleton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(new detail::SkeletonBone(64, 64, detail::BoneShape::disc));
    head->addWidget(new detail::SkeletonBone(-1, 18));
    layout->addLayout(head);
    layout->addWidget(new detail::SkeletonBone(120, 12));
    layout->addWidget(new detail::SkeletonBone(-1, 56));
    layout->addWidget(new detail::SkeletonBone(90, 12));
    layout->addWidget(new detail::SkeletonBone(-1, 80));
    // Takes the spare height, so that the bones stay together at the top.
    layout->addStretch(1);
}

} // namespace ostrim
