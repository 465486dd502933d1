/*
 * Checks a link and passes it to the launcher the container provides, by default the desktop's own
 * opener.
 */
#include "core/platform/url_launcher.h"

#include <QDesktopServices>

#include "core/network/web_address.h"

namespace ostrim {

bool DesktopUrlLauncher::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool openWebLink(state::Container& container, const QString& address)
{
    // Strict parsing leaves a malformed address invalid instead of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        return false;
    }
    const std::shared_ptr<UrlLauncher> launcher = container.read(urlLauncherProvider.ref()).value();
    return launcher && launcher->launch(url);
}

} // namespace ostrim
