#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

namespace ostrim::dev {

class AuthService;
class Router;
struct HttpRequest;

// Presigned uploads: "/api/uploads/presign" hands out a one-time address under
// "/storage/upload/<token>" that takes one PUT; the file is then served from
// "/storage/files/<id>/<file name>": with the type its uploader declared (one known media
// type, kept in one normal form) when that is a kind a chat shows inline (pictures other
// than SVG, video, audio, plain text), and otherwise as a download of unknown type, so that
// nobody's upload runs as a page of this origin.
class UploadStore {
 public:
  UploadStore(const AuthService& auth, int uploadUrlTtlMs);

  void setBaseUrl(const QUrl& base) { base_ = base; }  // http://host:port
  // Stores a file directly (demo data); returns its public address.
  QString addFile(const QByteArray& bytes, const QString& contentType, const QString& filename);
  int fileCount() const { return int(files_.size()); }

  // `onPut` sees every PUT to an upload address, accepted or not.
  void addRoutes(Router& router, std::function<void(const HttpRequest&)> onPut);

  static constexpr auto kUploadPrefix = "/storage/upload/";

 private:
  struct Pending {
    QString fileId;
    QString filename;
    QString contentType;
    qint64 expiresAtMs;
  };
  struct File {
    QByteArray bytes;
    QString contentType;
    QString filename;
  };

  QString publicUrl(const QString& fileId, const QString& filename) const;

  const AuthService& auth_;
  int uploadUrlTtlMs_;
  QElapsedTimer clock_;
  QUrl base_;
  QHash<QString, Pending> pending_;  // upload token → what it may store
  QHash<QString, File> files_;       // file id → stored file
};

}  // namespace ostrim::dev
