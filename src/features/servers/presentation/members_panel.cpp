#include "features/servers/presentation/members_panel.h"

#include <QVBoxLayout>

#include "shared/widgets/not_built_view.h"

namespace ostrim {

MembersPanel::MembersPanel(state::Container&, QString serverId, QWidget* parent)
    : QWidget(parent), _serverId(std::move(serverId))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NotBuiltView(QStringLiteral("Members"), {}, this));
}

} // namespace ostrim
