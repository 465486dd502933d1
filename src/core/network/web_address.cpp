/*
 * Tests validity, host and lower-cased scheme together, so a relative path fails for lacking both.
 */
#include "core/network/web_address.h"

#include <QUrl>

namespace ostrim {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace ostrim
