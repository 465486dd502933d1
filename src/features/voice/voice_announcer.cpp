/*
 * Sends the user's voice joins, leaves and state changes to the backend, and keeps one flag that a
 * successful join sets and a finished leave clears. Ordinary calls are coroutines, while the exit
 * path blocks in a nested event loop until the answer or a timeout.
 */
#include "features/voice/voice_announcer.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/voice/voice_endpoints.h"

namespace ostrim {

namespace {

struct ExitWait {
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Holds the wait record by shared pointer, as the request may outlast the caller's wait.
QCoro::Task<> postLeave(std::shared_ptr<ApiClient> api, std::shared_ptr<ExitWait> wait)
{
    try {
        co_await api->send(voice_endpoints::leave());
    } catch (...) {
        // the voice server's webhook ends the voice state all the same
    }
    wait->done = true;
    if (wait->loop) {
        wait->loop->quit();
    }
}

} // namespace

std::shared_ptr<ApiClient> VoiceAnnouncer::_api() const { return _session.read(apiClientProvider.ref()).value(); }

QCoro::Task<> VoiceAnnouncer::join(QString channelId)
{
    QPointer<state::Holder> owner(&_session);
    co_await _api()->send(voice_endpoints::join(channelId));
    // The holder may be destroyed during the request; a null pointer here means the members must
    // not be touched. A request that throws skips this and leaves the flag as it was.
    if (owner) {
        _announced = true;
    }
}

QCoro::Task<> VoiceAnnouncer::leave()
{
    QPointer<state::Holder> owner(&_session);
    try {
        co_await _api()->send(voice_endpoints::leave());
    } catch (...) {
    }
    if (owner) {
        _announced = false;
    }
}

void VoiceAnnouncer::leaveBeforeExit(std::chrono::milliseconds wait)
{
    _announced = false;
    auto exitWait = std::make_shared<ExitWait>();
    postLeave(_api(), exitWait);
    // The coroutine runs at once up to its first suspension, so a request that fails immediately
    // is already done and would never quit a loop started afterwards.
    if (!exitWait->done) {
        QEventLoop loop;
        exitWait->loop = &loop;
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // After a timeout the request can still finish; cleared, the pointer keeps it from
        // quitting a destroyed loop.
        exitWait->loop = nullptr;
    }
}

QCoro::Task<> VoiceAnnouncer::setMuted(bool muted) { co_await _api()->send(voice_endpoints::setMuted(muted)); }

QCoro::Task<> VoiceAnnouncer::setDeafened(bool deafened, bool muted)
{
    co_await _api()->send(voice_endpoints::setDeafened(deafened, muted));
}

QCoro::Task<> VoiceAnnouncer::setStreaming(bool streaming)
{
    co_await _api()->send(voice_endpoints::setStreaming(streaming));
}

QCoro::Task<> VoiceAnnouncer::reannounce(QString channelId, state::BuildStamp call)
{
    const auto api = _api();
    try {
        co_await api->send(voice_endpoints::join(channelId));
        // A call that ended during the request must not have its state told, nor the session read.
        if (!call.current()) {
            co_return;
        }
        const VoiceSession s = _session.value();
        if (s.muted || s.deafened || s.streaming) {
            co_await api->send(voice_endpoints::setState(s.muted, s.deafened, s.streaming));
        }
    } catch (...) {
    }
}

} // namespace ostrim
