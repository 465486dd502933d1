#pragma once

#include "core/storage/secure_store.h"

namespace ostrim {

// The platform's credential store through QtKeychain. The plain-file fallback of the
// library stays off: when no secure backend answers, operations fail instead.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Ostrim"));

    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<> write(const QString& key, const QString& value) override;
    QCoro::Task<> remove(const QString& key) override;

private:
    QString _service;
};

} // namespace ostrim
