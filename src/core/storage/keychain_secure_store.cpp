#include "core/storage/keychain_secure_store.h"

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "core/startup/first_frame.h"
#include "core/storage/keyring_backend.h"

namespace ostrim {

namespace {

// One operation in flight; its reply may come before start() returns or from the event loop.
class KeyringCall : public QObject {
    Q_OBJECT
public:
    std::optional<KeyringReply> reply;

Q_SIGNALS:
    void finished();
};

[[noreturn]] void fail(const char* what, const QString& key, const QString& why)
{
    // The key names an entry, never a secret; the library's text says what went wrong.
    throw SecureStoreError(QStringLiteral("%1 %2 failed: %3").arg(QLatin1String(what), key, why).toStdString());
}

QCoro::Task<KeyringReply> run(KeyringBackend::Operation operation, const char* what, QString service, QString key,
                              QString value = {})
{
    // Opening the store loads its client libraries and talks to its service: not before the
    // first frame is on screen (a stored session is restored just after it).
    co_await afterFirstFrame();
    QString why;
    KeyringBackend* backend = keyringBackend(&why);
    if (!backend) {
        fail(what, key, why);
    }
    auto call = std::make_unique<KeyringCall>();
    backend->start(operation, service, key, value, [call = QPointer<KeyringCall>(call.get())](const KeyringReply& reply) {
        if (call) {
            call->reply = reply;
            Q_EMIT call->finished();
        }
    });
    if (!call->reply) {
        co_await qCoro(call.get(), &KeyringCall::finished);
    }
    if (call->reply->status == KeyringReply::Status::failed) {
        fail(what, key, call->reply->error);
    }
    co_return *call->reply;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(const QString& key)
{
    const KeyringReply reply = co_await run(KeyringBackend::Operation::read, "read", _service, key);
    if (reply.status == KeyringReply::Status::notFound) {
        co_return std::nullopt;
    }
    co_return reply.text;
}

QCoro::Task<> KeychainSecureStore::write(const QString& key, const QString& value)
{
    const KeyringReply reply = co_await run(KeyringBackend::Operation::write, "write", _service, key, value);
    if (reply.status == KeyringReply::Status::notFound) {
        fail("write", key, reply.error);
    }
}

QCoro::Task<> KeychainSecureStore::remove(const QString& key)
{
    // Deleting an absent entry is not a failure.
    co_await run(KeyringBackend::Operation::remove, "delete", _service, key);
}

} // namespace ostrim

#include "keychain_secure_store.moc"
