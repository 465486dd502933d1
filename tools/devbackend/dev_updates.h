#pragma once

#include "dev_module.h"

#include "core/version/version.h"

#include <QByteArray>
#include <QString>

namespace ostrim::dev {

// The update feed ("/downloads/appcast.xml") and the installer it offers. By default the
// feed offers the running version, so nothing is newer; tests and demos make it offer a
// newer one, break or stall the feed, or break, stall or unlength the download.
class UpdatesModule : public DevModule {
 public:
  enum class Feed {
    ok,
    broken,   // 503
    stalled,  // the whole feed sent, one byte more announced, then silence
  };
  enum class Download {
    complete,       // with a Content-Length
    withoutLength,  // no Content-Length; the connection closes after the body
    broken,         // the full length announced, half the body sent, then closed
    stalled,        // the full length announced, 40 % of the body sent, then silence
  };

  explicit UpdatesModule(DevContext& context);

  void setOfferedVersion(const QString& version) { version_ = version; }
  QString offeredVersion() const { return version_; }
  void setFeed(Feed mode) { feed_ = mode; }
  void setDownload(Download mode) { download_ = mode; }
  // What the installer download serves.
  const QByteArray& installerBytes() const { return installer_; }
  // "Ostrim-Setup-<version>.exe"
  QString installerFileName() const;

  void addRoutes(Router& router) override;
  void addTestRoutes(Router& router) override;

 private:
  QByteArray feed() const;

  QString version_ = QString::fromLatin1(kAppVersion);
  Feed feed_ = Feed::ok;
  Download download_ = Download::complete;
  QByteArray installer_;
};

}  // namespace ostrim::dev
