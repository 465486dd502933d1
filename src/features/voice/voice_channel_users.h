#pragma once

#include <memory>

#include <QJsonObject>
#include <QList>

#include <qcoro/qcorotask.h>

#include "core/network/realtime_frame.h"
#include "core/state/fetch_sequence.h"
#include "core/state/state_holder.h"

namespace ostrim {

// Who is in one voice channel as the backend sees it, kept live through the channel's
// topic: one object per user ("user_id", "display_name", "username", "muted", "deafened",
// "streaming"), in the backend's order. Empty until the first answer and while signed out.
class VoiceChannelUsersNotifier : public state::StateHolder<QList<QJsonObject>> {
protected:
    void build() override;

private:
    QCoro::Task<QList<QJsonObject>> _fetch();
    QCoro::Task<> _refresh();
    void _onEvent(const RealtimeMessage& message);

    state::FetchSequence _fetches;
};

// Keyed by the voice channel id; released when no view watches it.
inline const state::Family<VoiceChannelUsersNotifier> voiceChannelUsersProvider{
    [](const QString&) { return std::make_unique<VoiceChannelUsersNotifier>(); }, state::Lifetime::AutoDispose};

} // namespace ostrim
