#include "features/game_room/presentation/game_skeletons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/widgets/theme_change.h"
#include "core/theme/halvo_colors.h"

namespace ostrim {

Bone::Bone(qreal width, qreal height, bool round, QWidget* parent) : QWidget(parent), _round(round)
{
    detail::repaintOnThemeChange(this);
    if (width < 0) {
        setFixedHeight(int(height));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(int(width), int(height));
    }
}

void Bone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(this).surfaceHigh);
    if (_round) {
        p.drawEllipse(QRectF(rect()));
    } else {
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
}

RosterSkeleton::RosterSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSkeleton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(new Bone(140, 14));
    for (int i = 0; i < 4; ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new Bone(32, 32, true));
        line->addWidget(new Bone(-1, 12));
        line->addWidget(new Bone(60, 12));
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
    head->addWidget(new Bone(64, 64, true));
    head->addWidget(new Bone(-1, 18));
    layout->addLayout(head);
    layout->addWidget(new Bone(120, 12));
    layout->addWidget(new Bone(-1, 56));
    layout->addWidget(new Bone(90, 12));
    layout->addWidget(new Bone(-1, 80));
    layout->addStretch(1);
}

} // namespace ostrim
