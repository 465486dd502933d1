/*
 * Gives each publish a GateOpening of its own; when the Pass goes, it clears the gate and signals
 * the coroutines suspended in opened().
 */
#include "core/voice_room/publish_gate.h"

#include <utility>

#include <qcoro/qcorosignal.h>

namespace ostrim::voice::engine {

PublishGate::Pass::Pass(QPointer<QObject> owner, PublishGate& gate, std::shared_ptr<GateOpening> opening)
    : _owner(std::move(owner)), _gate(gate), _opening(std::move(opening))
{
}

PublishGate::Pass::~Pass()
{
    // The owner is tested first, since _gate dangles once it has gone. A pass clears only its own
    // opening: one put there by a later close() stays.
    if (_owner && _gate._closed == _opening) {
        _gate._closed.reset();
    }
    // Queued: those waiting resume from the event loop, never inside the publish that ends.
    const std::shared_ptr<GateOpening> opening = _opening;
    QMetaObject::invokeMethod(opening.get(), [opening] { Q_EMIT opening->opened(); }, Qt::QueuedConnection);
}

QCoro::Task<> PublishGate::opened() const
{
    const std::shared_ptr<GateOpening> opening = _closed;
    if (opening) {
        co_await qCoro(opening.get(), &GateOpening::opened);
    }
}

PublishGate::Pass PublishGate::close(QPointer<QObject> owner)
{
    _closed = std::make_shared<GateOpening>();
    return Pass(std::move(owner), *this, _closed);
}

} // namespace ostrim::voice::engine
