#include "core/update/update_checker.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace ostrim {

namespace detail {

// One check in flight; those who join it wait for done().
class PendingCheck : public QObject {
    Q_OBJECT
public:
    std::optional<UpdateCheckResult> result;

    void finish(UpdateCheckResult r)
    {
        result = std::move(r);
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

} // namespace detail

UpdateChecker::~UpdateChecker() = default;

QCoro::Task<UpdateCheckResult> UpdateChecker::check()
{
    if (std::shared_ptr<detail::PendingCheck> joined = _pending) {
        co_await qCoro(joined.get(), &detail::PendingCheck::done);
        co_return *joined->result;
    }

    QPointer<UpdateChecker> self(this);
    auto pending = std::make_shared<detail::PendingCheck>();
    _pending = pending;
    // A service of its own for every check. The answer resumes this frame from inside the
    // reply's own signal, so the service (its manager, the reply) goes once that is over.
    const std::unique_ptr<UpdateService, void (*)(UpdateService*)> service(
        new UpdateService(read(updateSettingsProvider.ref()).value()), [](UpdateService* s) { s->deleteLater(); });
    UpdateCheckResult result = co_await service->checkForUpdate();

    // The slot is freed only by the check that holds it; a disposed checker has none.
    if (self && self->_pending == pending) {
        self->_pending.reset();
    }
    pending->finish(result);
    co_return result;
}

} // namespace ostrim

#include "update_checker.moc"
