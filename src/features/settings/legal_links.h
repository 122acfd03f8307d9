#pragma once
// The legal and help links of the settings: the service web site's privacy, terms and support
// pages and the community's invitation. A link opens in the desktop's browser; when that fails
// the address is shown in a dialog for copying.

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

namespace nuvaro {

class LegalLinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static LegalLinkOpener* create(QQmlEngine*, QJSEngine*) { return new LegalLinkOpener; }

    // The site's base address (no trailing slash) and the community invitation: the build
    // settings, or NUVARO_SERVICE_WEB and NUVARO_COMMUNITY_INVITE from the environment.
    static QString siteBase();
    static QString communityInvite();
    // The address of a card by its key ("legal-privacy", "legal-terms", "legal-support",
    // "legal-discord"); empty for any other key.
    Q_INVOKABLE static QString address(const QString& key);

    // Opens the address in the browser through the platform's URL launcher; false when there is
    // none, it refuses, or it fails.
    static bool open(const QUrl& url);
    // Opens one link; when that fails and the page is still shown, shows the address with a
    // Cancel button that has the focus. Completes when the dialog (if any) has closed.
    static QCoro::Task<> go(QQuickItem* context, QString address);
    Q_INVOKABLE QCoro::QmlTask openLink(QQuickItem* context, const QString& address);
};

}  // namespace nuvaro
