#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"

namespace ostrim {

class ApiClient;

struct UploadResult {
    QString publicUrl; // where the uploaded file is served
    QString filename;  // as given to uploadFile
    bool operator==(const UploadResult&) const = default;
};

// Puts a local file into the backend's storage: a presigned address from the REST API,
// then a plain PUT there (no bearer, no base address), streamed from the file.
class UploadService : public QObject {
    Q_OBJECT
public:
    explicit UploadService(std::shared_ptr<ApiClient> api, QObject* parent = nullptr);

    // Fails with the presign's ApiFailure, a std::runtime_error for an answer without the
    // two addresses or an unreadable file, or the PUT's ApiFailure.
    QCoro::Task<UploadResult> uploadFile(QString contentType, QString filePath, QString filename);

private:
    std::shared_ptr<ApiClient> _api;
};

std::shared_ptr<UploadService> buildUploadService(state::StateHolder<std::shared_ptr<UploadService>>& self);

inline const state::StateProvider<std::shared_ptr<UploadService>> uploadServiceProvider{buildUploadService};

} // namespace ostrim
