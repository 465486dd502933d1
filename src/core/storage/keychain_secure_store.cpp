#include "core/storage/keychain_secure_store.h"

#include <memory>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include "core/startup/first_frame.h"

namespace ostrim {

namespace {

// Jobs are deleted later rather than by the library: the result is read after the
// finished signal has resumed us, and deleting inside that signal is unsafe.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <class J>
std::unique_ptr<J, JobDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<J, JobDeleter> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job* job)
{
    // Opening the store loads its client libraries and talks to its service: not before the
    // first frame is on screen (a stored session is restored just after it).
    co_await afterFirstFrame();
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char* what, const QKeychain::Job& job)
{
    // The key names an entry, never a secret; the library's text says what went wrong.
    throw SecureStoreError(QStringLiteral("%1 %2 failed: %3")
                               .arg(QLatin1String(what), job.key(), job.errorString())
                               .toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(const QString& key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail("read", *job);
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(const QString& key, const QString& value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        fail("write", *job);
    }
}

QCoro::Task<> KeychainSecureStore::remove(const QString& key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail("delete", *job);
    }
}

} // namespace ostrim
