// The keyring module's entry point: the platform's credential store through QtKeychain.

#include <QObject>

#include <qt6keychain/keychain.h>

#include "core/storage/keyring_backend.h"

namespace ostrim {

namespace {

class QtKeychainBackend : public KeyringBackend {
public:
    void start(Operation operation, const QString& service, const QString& key, const QString& value,
               std::function<void(const KeyringReply&)> done) override
    {
        QKeychain::Job* job = nullptr;
        switch (operation) {
        case Operation::read: job = new QKeychain::ReadPasswordJob(service); break;
        case Operation::write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setTextData(value);
            job = write;
            break;
        }
        case Operation::remove: job = new QKeychain::DeletePasswordJob(service); break;
        }
        // Deleted later rather than by the library: the result is read inside the finished
        // signal, and deleting a job there is unsafe.
        job->setAutoDelete(false);
        // The library's plain-file fallback stays off: when no secure backend answers, the
        // operation fails instead.
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [operation, done = std::move(done)](QKeychain::Job* finished) {
            KeyringReply reply;
            if (finished->error() == QKeychain::NoError) {
                reply.status = KeyringReply::Status::ok;
                if (operation == Operation::read) {
                    reply.text = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
                }
            } else {
                reply.status = finished->error() == QKeychain::EntryNotFound ? KeyringReply::Status::notFound
                                                                             : KeyringReply::Status::failed;
                reply.error = finished->errorString();
            }
            finished->deleteLater();
            done(reply);
        });
        job->start();
    }
};

} // namespace

} // namespace ostrim

extern "C" Q_DECL_EXPORT ostrim::KeyringBackend* ostrim_keyring_backend()
{
    static ostrim::QtKeychainBackend backend;
    return &backend;
}
