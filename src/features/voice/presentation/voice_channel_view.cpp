#include "features/voice/presentation/voice_channel_view.h"

#include <QVBoxLayout>

#include "shared/widgets/not_built_view.h"

namespace ostrim {

VoiceChannelView::VoiceChannelView(state::Container&, QString, QString channelName, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NotBuiltView(QStringLiteral("Voice channel"), channelName, this));
}

} // namespace ostrim
