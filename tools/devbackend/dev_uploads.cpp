/*
 * Takes files in two steps and serves them from memory. A signed-in user's presign request stores
 * a pending entry under a random token; a PUT to that token's address moves it, with the bytes,
 * into the stored files under an id chosen at presign time. The public address is therefore known
 * before the upload and answers 404 until the PUT is accepted. The declared type is normalised on
 * the way in and decides on the way out between showing inline and downloading. The base address
 * must be set before any address is handed out, and the store must outlive the router, whose
 * handlers capture it.
 */
#include "dev_uploads.h"

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"

#include <QJsonObject>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace ostrim::dev {

namespace {

// The declared type in the one form it is kept and served in: a single media type the MIME
// database knows, lower-case, with only the parameters that kind of type takes ("charset"
// for text, "codecs" for audio and video), each once; empty when it is anything else. A
// second type after a comma in particular is refused, as a browser would take that one.
QString normalisedContentType(const QString& text) {
  // Bounds the text before the patterns run over it.
  if (text.size() > 200) return {};
  static const QString token = QStringLiteral("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
  static const QString value = QStringLiteral("(?:%1|\"[^\"\\\\\\x00-\\x1f\\x7f]*\")").arg(token);
  // Anchored at both ends, and a token holds no comma, so "text/plain, text/html" fails as a
  // whole. Inside a quoted value a comma is allowed, which codec lists need.
  static const QRegularExpression shape(
      QStringLiteral("^\\s*(%1/%1)\\s*((?:;\\s*%1\\s*=\\s*%2\\s*)*)$").arg(token, value));
  // Picks out one parameter at a time and would skip text it can't match, so it is relied on only
  // after `shape` has accepted the whole line.
  static const QRegularExpression parameter(QStringLiteral(";\\s*(%1)\\s*=\\s*(%2)").arg(token, value));
  const QRegularExpressionMatch match = shape.match(text);
  if (!match.hasMatch()) return {};
  const QMimeType known = QMimeDatabase().mimeTypeForName(match.captured(1).toLower());
  if (!known.isValid()) return {};
  // The database may know the type by an alias; its own name is used from here on, so the rest of
  // the code sees one spelling.
  const QString essence = known.name();
  const QString kind = essence.section(u'/', 0, 0);
  QString normalised = essence;
  QStringList seen;
  for (auto it = parameter.globalMatch(match.captured(2)); it.hasNext();) {
    const QRegularExpressionMatch p = it.next();
    const QString name = p.captured(1).toLower();
    QString given = p.captured(2);
    // The quotes are taken off before the checks, so a value of "" counts as empty and is refused
    // below.
    if (given.startsWith(u'"')) given = given.mid(1, given.size() - 2);
    // For text/plain; Charset="UTF-8" the name becomes "charset" and the result is "text/plain;
    // charset=utf-8". The same parameter on video/mp4 makes the whole type invalid, where dropping
    // it would hide the mismatch.
    const bool takes = (name == u"charset" && kind == u"text") ||
                       (name == u"codecs" && (kind == u"audio" || kind == u"video"));
    if (!takes || seen.contains(name) || given.isEmpty()) return {};
    seen << name;
    // Codecs go back into quotes because they may hold commas, and keep their letter case; a
    // charset is lower-cased.
    normalised += name == u"charset" ? "; charset=" + given.toLower() : "; codecs=\"" + given + '"';
  }
  return normalised;
}

// Cuts off parameters and lower-cases for itself, because types given to addFile() were not
// normalised. What isn't listed, such as text/html, is not served inline.
bool servedInline(const QString& contentType) {
  const QString essence = contentType.section(u';', 0, 0).trimmed().toLower();
  // An SVG is a document that can run script, not only a picture.
  if (essence == u"image/svg+xml") return false;
  return essence.startsWith(QLatin1String("image/")) || essence.startsWith(QLatin1String("video/")) ||
         essence.startsWith(QLatin1String("audio/")) || essence == u"text/plain";
}

// "attachment; filename=…" with a plain fallback name and the exact one in UTF-8.
QByteArray attachmentDisposition(const QString& filename) {
  // Control characters, quotes and backslashes become underscores, so the name can't end the
  // quoted string or the header line. "é.txt" gives "_.txt" here and "%C3%A9.txt" in the second
  // form.
  QByteArray plain;
  for (const QChar c : filename)
    plain += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? char(c.unicode()) : '_';
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(filename);
}

}  // namespace

// Expiry times are milliseconds on this clock, which must be running before the first presign.
// `auth` is kept by reference and has to outlive the store.
UploadStore::UploadStore(const AuthService& auth, int uploadUrlTtlMs) : auth_(auth), uploadUrlTtlMs_(uploadUrlTtlMs) {
  clock_.start();
}

QString UploadStore::publicUrl(const QString& fileId, const QString& filename) const {
  QUrl url = base_;
  // The name only makes the address readable; the id finds the file.
  QString name = filename;
  // The file route takes exactly one segment for the name, so "a/b.png" has to become "a_b.png".
  name.replace(u'/', u'_');
  // Decoded mode takes a percent sign literally, so "100%.txt" is written as "100%25.txt" and not
  // read as an escape.
  url.setPath("/storage/files/" + fileId + "/" + name, QUrl::DecodedMode);
  return url.toString(QUrl::FullyEncoded);
}

// The content type is stored as given, without the check that presign makes.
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
    // Both fields are checked before answering, so one response can name both problems.
    QJsonObject details;
    if (filename.isEmpty()) details.insert("filename", QJsonArray{"can't be blank"});
    if (contentType.isEmpty())
      details.insert("content_type", QJsonArray{"can't be blank"});
    else if (normalisedContentType(contentType).isEmpty())
      details.insert("content_type", QJsonArray{"is invalid"});
    if (!details.isEmpty()) return HttpResponse::error(422, "A file name and a content type are required.", details);

    const QString token = randomToken();
    const QString fileId = Store::newId();
    // The token and the file id are separate random values, so the public address doesn't give
    // away the upload address. With 1000 ms on the clock and a lifetime of 60000 ms, the PUT is
    // refused from 61000 on.
    pending_.insert(token, {fileId, filename, normalisedContentType(contentType), clock_.elapsed() + uploadUrlTtlMs_});
    QUrl upload = base_;
    upload.setPath(QLatin1String(kUploadPrefix) + token);
    return HttpResponse::json({{"upload_url", upload.toString()}, {"public_url", publicUrl(fileId, filename)}});
  });

  router.add("PUT", "/storage/upload/*", [this, onPut](const HttpRequest& request) {
    // Called before any check, so that refused attempts are seen as well.
    onPut(request);
    const auto it = pending_.constFind(request.params.value(0));
    if (it == pending_.cend() || it->expiresAtMs <= clock_.elapsed())
      return HttpResponse::error(403, "This upload address is invalid or has expired.");
    bool ok = false;
    // A missing header fails the conversion just as text does, and gets the 411. Neither length
    // error spends the address, so the client may try again until it expires.
    const qint64 length = request.header("content-length").toLongLong(&ok);
    if (!ok) return HttpResponse::error(411, "Content-Length is required.");
    if (length != request.body.size()) return HttpResponse::error(400, "Content-Length does not match the body.");
    // One time: the address is spent by the first accepted PUT.
    const Pending pending = *it;
    // The entry was copied first because erasing it invalidates the iterator.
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
    // Keeps a browser from guessing another type from the bytes, which would undo the choice made
    // above.
    response.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return response;
  });
}

}  // namespace ostrim::dev
