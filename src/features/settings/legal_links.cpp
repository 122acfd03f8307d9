/*
 * Card keys are turned into addresses, and an address is handed to the platform's URL launcher,
 * with a dialog showing it when that fails. QML calls address() for the text and openLink() to
 * open it; openLink() runs go(), which relies on open() to report failures as false and not as an
 * exception.
 */
#include "features/settings/legal_links.h"

#include "features/dialogs/dialog_support.h"
#include "features/settings/settings_build_settings.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

#include <QPointer>

namespace nuvaro {

namespace {

QString fromEnvironment(const char* name, const char* fallback)
{
    // Read anew on each call; a variable that is set but empty counts as not set.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

}  // namespace

QString LegalLinkOpener::siteBase()
{
    QString base = fromEnvironment("NUVARO_SERVICE_WEB", NUVARO_SERVICE_WEB_DEFAULT);
    // A loop, so that several trailing slashes go too and the paths appended in address() follow
    // exactly one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString LegalLinkOpener::communityInvite() { return fromEnvironment("NUVARO_COMMUNITY_INVITE", NUVARO_COMMUNITY_INVITE_DEFAULT); }

QString LegalLinkOpener::address(const QString& key)
{
    if (key == QLatin1String("legal-privacy"))
        return siteBase() + QStringLiteral("/privacy/");
    if (key == QLatin1String("legal-terms"))
        return siteBase() + QStringLiteral("/terms/");
    if (key == QLatin1String("legal-support"))
        return siteBase() + QStringLiteral("/support/");
    if (key == QLatin1String("legal-discord"))
        return communityInvite();
    return QString();
}

bool LegalLinkOpener::open(const QUrl& url)
{
    auto* launcher = platform::PlatformRegistry::instance().get<platform::UrlLauncher>(
        QString::fromLatin1(platform::service::urlLauncher));
    if (!launcher)
        return false;
    // An exception ends here as false, so go() has a single failure case to handle.
    try {
        return launcher->launch(url);
    } catch (...) {
        return false;
    }
}

QCoro::Task<> LegalLinkOpener::go(QQuickItem* context, QString address)
{
    // Weak, because the page can be destroyed while the coroutine is suspended.
    QPointer<QQuickItem> page(context);
    // 1. The texts of this moment, before anything is awaited.
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
    // 2. Open it.
    const bool opened = open(QUrl(address, QUrl::StrictMode));
    // 3. A failure shows the address, if the page is still shown.
    if (opened || !stillShown(page))
        co_return;
    // Without a navigator there is nowhere to show the dialog, so the failure stays silent.
    Navigator* navigator = Navigator::of(page);
    if (!navigator)
        co_return;
    QVariantMap properties{{QStringLiteral("address"), address}};
    if (texts)
        properties.insert(QStringLiteral("message"), texts->legalOpenFailed());
    co_await navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/LegalOpenFailedDialog.qml")), properties,
                                      Route::Dialog);
}

// Wraps the coroutine in a type QML can wait on; go() takes the address by value, so it outlives
// this call's reference.
QCoro::QmlTask LegalLinkOpener::openLink(QQuickItem* context, const QString& address) { return go(context, address); }

}  // namespace nuvaro
