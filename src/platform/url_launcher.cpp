/*
 * Hands a URL to the desktop only if it is valid and its scheme is http or https.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace nuvaro::platform {

bool UrlLauncher::launch(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace nuvaro::platform
