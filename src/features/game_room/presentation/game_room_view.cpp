#include "features/game_room/presentation/game_room_view.h"

#include <QVBoxLayout>

#include "shared/widgets/not_built_view.h"

namespace ostrim {

GameRoomView::GameRoomView(state::Container&, QString, QString, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NotBuiltView(QStringLiteral("Game room"), {}, this));
}

} // namespace ostrim
