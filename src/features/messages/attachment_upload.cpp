/*
 * The file's type is guessed from its name, the upload service is awaited, and its answer becomes
 * Markdown for the composer.
 */
#include "features/messages/attachment_upload.h"

#include <QMimeDatabase>

#include "core/network/upload_service.h"
#include "features/messages/composer_commands.h"

namespace ostrim {

namespace {

// Judged by the name alone, without opening the file; an unknown extension gives the generic
// binary type.
QString mimeTypeOf(const QString& fileName)
{
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(fileName);
    return types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first().name();
}

} // namespace

// The texts are taken by value because the coroutine still needs them after it suspends.
QCoro::Task<QString> uploadAttachment(state::Container& container, QString path, QString fileName)
{
    const std::shared_ptr<UploadService> uploads = container.read(uploadServiceProvider.ref()).value();
    const UploadResult result = co_await uploads->uploadFile(mimeTypeOf(fileName), path, fileName);
    co_return uploadMarkdownLink(result.filename, result.publicUrl);
}

} // namespace ostrim
