/*
 * Serves an update feed and the installer it names, both made from the same version and the same
 * bytes so that name and length agree. The installer is generated once in the constructor, while
 * the feed text is filled in anew for each request. Handlers read the version and the two modes
 * when a request arrives, so a change made through the setters or the test route shows in the next
 * answer. Faulty transfers are played by combining a shortened body, an announced Content-Length
 * and closeAfterBody.
 */
#include "dev_updates.h"

#include "dev_http.h"

#include <QJsonObject>

namespace ostrim::dev {

namespace {

// 307200 bytes, of which the broken download sends 153600 and the stalled one 122880.
constexpr int kInstallerSize = 300 * 1024;

// Written as a publisher would: other platforms first, a preview left commented out, and
// the Windows address with two query parameters, so its "&" is an entity.
constexpr const char* kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="https://ostrim.app/xml-namespaces/appcast">
  <channel>
    <title>Ostrim</title>
    <item>
      <title>Ostrim %VERSION%</title>
      <!-- <enclosure url="%BASE%/downloads/Ostrim-Setup-99.0.0-preview.exe" sparkle:os="windows" sparkle:shortVersionString="99.0.0" length="1" /> -->
      <enclosure url="%BASE%/downloads/Ostrim-%VERSION%.dmg" sparkle:os="macos" sparkle:shortVersionString="%VERSION%" length="%LENGTH%" type="application/octet-stream" />
      <enclosure url="%BASE%/downloads/Ostrim-Setup-%VERSION%.exe?channel=stable&amp;arch=x64" sparkle:os="windows" sparkle:version="%VERSION%.0" sparkle:shortVersionString="%VERSION%" length="%LENGTH%" sparkle:installerArguments="/SILENT /NORESTART" type="application/octet-stream" />
    </item>
  </channel>
</rss>
)";

}  // namespace

UpdatesModule::UpdatesModule(DevContext& context) : DevModule(context) {
  // An executable's first two bytes, then a pattern that shows any reordering or loss.
  installer_.reserve(kInstallerSize);
  installer_.append("MZ");
  // Starts at 2 because "MZ" fills the first two places, which makes the total exactly
  // kInstallerSize. i * 31 alone would repeat every 256 bytes; adding i / 251 shifts the pattern
  // along. For i = 251 the sum is 7781 + 1 = 7782, whose low byte is 102.
  for (int i = 2; i < kInstallerSize; ++i) installer_.append(char((i * 31 + i / 251) & 0xff));
}

// The same name is spelled out in kFeed and compared in the download route, so the spellings have
// to change together.
QString UpdatesModule::installerFileName() const { return QStringLiteral("Ostrim-Setup-") + version_ + ".exe"; }

// The length put in is that of the complete installer whatever the download mode, so a client can
// notice a short file by comparing it with the feed.
QByteArray UpdatesModule::feed() const {
  QByteArray text(kFeed);
  text.replace("%BASE%", ctx.baseUrl.toString().toUtf8());
  text.replace("%VERSION%", version_.toUtf8());
  text.replace("%LENGTH%", QByteArray::number(installer_.size()));
  return text;
}

void UpdatesModule::addRoutes(Router& router) {
  router.add("GET", "/downloads/appcast.xml", [this](const HttpRequest&) {
    if (feed_ == Feed::broken) return HttpResponse::error(503, "The update feed is unavailable.");
    HttpResponse response;
    response.body = feed();
    response.contentType = "application/rss+xml; charset=utf-8";
    // The connection is not asked to close, so a client that trusts the header keeps waiting for
    // the one byte that never comes.
    if (feed_ == Feed::stalled)
      response.headers.append({"Content-Length", QByteArray::number(response.body.size() + 1)});
    return response;
  });
  router.add("GET", "/downloads/*", [this](const HttpRequest& request) {
    // The name follows the version now offered, so an address from an earlier feed gets a 404
    // after the version changes. Both parameters are needed too: a client that leaves the "&amp;"
    // of the feed undecoded asks for a parameter called "amp;arch", and "arch" is then missing.
    const bool known = request.params.value(0) == installerFileName() &&
                       request.query.queryItemValue("channel") == u"stable" &&
                       request.query.queryItemValue("arch") == u"x64";
    if (!known) return HttpResponse::error(404, "Not found");
    HttpResponse response;
    response.contentType = "application/octet-stream";
    switch (download_) {
      case Download::complete:
        response.body = installer_;
        break;
      // With no length announced, the close is what tells the client that the body has ended.
      case Download::withoutLength:
        response.body = installer_;
        response.closeAfterBody = true;
        break;
      case Download::broken:
        response.body = installer_.left(installer_.size() / 2);
        response.headers.append({"Content-Length", QByteArray::number(installer_.size())});
        response.closeAfterBody = true;
        break;
      // Unlike the broken download this leaves closeAfterBody unset, so the client sees silence
      // and not an early end.
      case Download::stalled:
        response.body = installer_.left(installer_.size() * 2 / 5);
        response.headers.append({"Content-Length", QByteArray::number(installer_.size())});
        break;
    }
    return response;
  });
}

void UpdatesModule::addTestRoutes(Router& router) {
  // {"version": "1.13.0", "feed": "ok" | "broken" | "stalled", "download": "complete" | "without_length" | "broken" | "stalled"}
  router.add("POST", "/__test/updates", [this](const HttpRequest& request) {
    // Each key is optional. A mode that is missing or unknown matches none of the comparisons and
    // leaves the current one as it was, and the answer is still "ok".
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (body.value("version").isString()) setOfferedVersion(body.value("version").toString());
    const QString feed = body.value("feed").toString();
    if (feed == u"ok") setFeed(Feed::ok);
    if (feed == u"broken") setFeed(Feed::broken);
    if (feed == u"stalled") setFeed(Feed::stalled);
    const QString download = body.value("download").toString();
    if (download == u"complete") setDownload(Download::complete);
    if (download == u"without_length") setDownload(Download::withoutLength);
    if (download == u"broken") setDownload(Download::broken);
    if (download == u"stalled") setDownload(Download::stalled);
    return HttpResponse::json(QJsonObject{{"ok", true}, {"version", version_}});
  });
}

std::unique_ptr<DevModule> makeUpdatesModule(DevContext& context) { return std::make_unique<UpdatesModule>(context); }

}  // namespace ostrim::dev
