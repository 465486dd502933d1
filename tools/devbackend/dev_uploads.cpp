#include "dev_uploads.h"

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace ostrim::dev {

namespace {

// A MIME type, "type/subtype" with parameters after ";", and nothing a header may not hold.
bool isContentType(const QString& text) {
  static const QRegularExpression shape(
      QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(\\s*;[^\\x00-\\x1f\\x7f]*)?$"));
  return text.size() <= 200 && shape.match(text).hasMatch();
}

bool servedInline(const QString& contentType) {
  const QString essence = contentType.section(u';', 0, 0).trimmed().toLower();
  // An SVG is a document that can run script, not only a picture.
  if (essence == u"image/svg+xml") return false;
  return essence.startsWith(QLatin1String("image/")) || essence.startsWith(QLatin1String("video/")) ||
         essence.startsWith(QLatin1String("audio/")) || essence == u"text/plain";
}

// "attachment; filename=…" with a plain fallback name and the exact one in UTF-8.
QByteArray attachmentDisposition(const QString& filename) {
  QByteArray plain;
  for (const QChar c : filename)
    plain += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? char(c.unicode()) : '_';
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(filename);
}

}  // namespace

UploadStore::UploadStore(const AuthService& auth, int uploadUrlTtlMs) : auth_(auth), uploadUrlTtlMs_(uploadUrlTtlMs) {
  clock_.start();
}

QString UploadStore::publicUrl(const QString& fileId, const QString& filename) const {
  QUrl url = base_;
  // The name only makes the address readable; the id finds the file.
  QString name = filename;
  name.replace(u'/', u'_');
  url.setPath("/storage/files/" + fileId + "/" + name, QUrl::DecodedMode);
  return url.toString(QUrl::FullyEncoded);
}

QString UploadStore::addFile(const QByteArray& bytes, const QString& contentType, const QString& filename) {
  const QString id = Store::newId();
  files_.insert(id, {bytes, contentType, filename});
  return publicUrl(id, filename);
}

void UploadStore::addRoutes(Router& router, std::function<void(const HttpRequest&)> onPut) {
  router.add("POST", "/api/uploads/presign", [this](const HttpRequest& request) {
    if (auth_.userForRequest(request).isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString filename = body.value("filename").toString();
    const QString contentType = body.value("content_type").toString();
    QJsonObject details;
    if (filename.isEmpty()) details.insert("filename", QJsonArray{"can't be blank"});
    if (contentType.isEmpty())
      details.insert("content_type", QJsonArray{"can't be blank"});
    else if (!isContentType(contentType))
      details.insert("content_type", QJsonArray{"is invalid"});
    if (!details.isEmpty()) return HttpResponse::error(422, "A file name and a content type are required.", details);

    const QString token = randomToken();
    const QString fileId = Store::newId();
    pending_.insert(token, {fileId, filename, contentType, clock_.elapsed() + uploadUrlTtlMs_});
    QUrl upload = base_;
    upload.setPath(QLatin1String(kUploadPrefix) + token);
    return HttpResponse::json({{"upload_url", upload.toString()}, {"public_url", publicUrl(fileId, filename)}});
  });

  router.add("PUT", "/storage/upload/*", [this, onPut](const HttpRequest& request) {
    onPut(request);
    const auto it = pending_.constFind(request.params.value(0));
    if (it == pending_.cend() || it->expiresAtMs <= clock_.elapsed())
      return HttpResponse::error(403, "This upload address is invalid or has expired.");
    bool ok = false;
    const qint64 length = request.header("content-length").toLongLong(&ok);
    if (!ok) return HttpResponse::error(411, "Content-Length is required.");
    if (length != request.body.size()) return HttpResponse::error(400, "Content-Length does not match the body.");
    // One time: the address is spent by the first accepted PUT.
    const Pending pending = *it;
    pending_.erase(it);
    files_.insert(pending.fileId, {request.body, pending.contentType, pending.filename});
    return HttpResponse::empty(200);
  });

  router.add("GET", "/storage/files/*/*", [this](const HttpRequest& request) {
    const auto it = files_.constFind(request.params.value(0));
    if (it == files_.cend()) return HttpResponse::error(404, "Not found");
    HttpResponse response;
    response.body = it->bytes;
    if (servedInline(it->contentType)) {
      response.contentType = it->contentType.toUtf8();
      response.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("inline")));
    } else {
      response.contentType = "application/octet-stream";
      response.headers.append(qMakePair(QByteArray("Content-Disposition"), attachmentDisposition(it->filename)));
    }
    response.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return response;
  });
}

}  // namespace ostrim::dev
