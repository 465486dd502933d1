#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/update/cancel_token.h"
#include "core/update/update_info.h"
#include "core/update/update_settings.h"



namespace ostrim {

class Downloader;

enum class UpdateCheckStatus {
    available, // a newer Windows build is offered
    upToDate,  // the feed offers nothing newer (or nothing for Windows)
    failed,    // the feed could not be read; nothing is known
};

struct UpdateCheckResult {
    UpdateCheckStatus status = UpdateCheckStatus::upToDate;
    std::optional<UpdateInfo> offer; // set exactly when available
    QString failure;                 // the logged reason when failed
    bool operator==(const UpdateCheckResult&) const = default;
};

// Reads the update feed and downloads the installer it offers, over a plain client of its
// own (no base address, no bearer).
class UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(UpdateSettings settings = {}, QObject* parent = nullptr);
    ~UpdateService() override;

    // Never fails: a failure is logged ("[Update] check failed: ...") and reported as failed.
    QCoro::Task<UpdateCheckResult> checkForUpdate();

    using Progress = std::function<void(double fraction)>;
    // Downloads the offer's installer into a new file at `targetPath` (an earlier file there
    // is replaced) and returns the path once the file is complete. Fails with an ApiFailure
    // (refused, broken, cancelled, a refused address) or a std::runtime_error (the file);
    // after a failure nothing is left at the path. `onProgress` gets the fraction received
    // whenever a length is known, from the answer or else from the offer.
    QCoro::Task<QString> download(UpdateInfo info, QString targetPath, std::shared_ptr<CancelToken> cancel,
                                  Progress onProgress);

private:
    QCoro::Task<QString> fetchFeed();

    UpdateSettings _settings;
    Downloader* _downloads;
};

} // namespace ostrim
