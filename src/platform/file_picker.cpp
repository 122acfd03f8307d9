/*
 * Asks the desktop portal for a file over D-Bus and completes with its local path. pickFile()
 * works out the object path of the coming request, connects a PortalRequest to its Response signal
 * and only then sends OpenFile. It awaits the method reply first and the signal second, unless
 * response() has already stored the result. A missing bus, a failed call and a dialog without a
 * usable choice end alike in an empty optional.
 */
#include "platform/file_picker.h"

#include "platform/platform_registry.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QUrl>

namespace nuvaro::platform {

namespace {

// The portal's filter list: a(sa(us)), a name and its glob patterns (kind 0).
struct PortalRule {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};

// The D-Bus signature follows from what is streamed: the structure makes this (us) instead of two
// loose values. Field order must match the reading operator.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalRule& rule)
{
    arg.beginStructure();
    arg << rule.kind << rule.pattern;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalRule& rule)
{
    arg.beginStructure();
    arg >> rule.kind >> rule.pattern;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const PortalFilter& filter)
{
    arg.beginStructure();
    arg << filter.name << filter.rules;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalFilter& filter)
{
    arg.beginStructure();
    arg >> filter.name >> filter.rules;
    arg.endStructure();
    return arg;
}

}  // namespace
}  // namespace nuvaro::platform

// The macro specialises a template in the global namespace, so the project's namespace is closed
// before it and reopened after it.
Q_DECLARE_METATYPE(nuvaro::platform::PortalRule)
Q_DECLARE_METATYPE(nuvaro::platform::PortalFilter)

namespace nuvaro::platform {

QCoro::Task<std::optional<QString>> FilePicker::pickFile(QStringList extensions)
{
    // Element types come before their lists, from rule to filter, because a container's signature
    // is built from that of its elements.
    qDBusRegisterMetaType<PortalRule>();
    qDBusRegisterMetaType<QList<PortalRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    PortalFilter filter;
    for (const QString& ext : extensions) {
        // "m3u" and "m3u8" give the name "m3u, m3u8" and the patterns "*.m3u" and "*.m3u8".
        filter.name += (filter.name.isEmpty() ? QString() : QStringLiteral(", ")) + ext;
        filter.rules.append({0, QStringLiteral("*.") + ext});
    }
    // The token becomes the last element of an object path, so it holds letters and digits only;
    // the random number tells requests apart.
    const QString token = QStringLiteral("nuvaro%1").arg(QRandomGenerator::global()->generate());
    // A unique bus name such as ":1.42" becomes "1_42", the form in which the portal puts the
    // sender into the request path.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    auto request = std::make_unique<detail::PortalRequest>();
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    // Connected before the call is sent, since the answer could otherwise arrive with nobody
    // listening.
    bus.connect(portal, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                request.get(), SLOT(response(uint, QVariantMap)));

    // handle_token must be the token used in requestPath; with another one the Response would come
    // from a different path and the wait below would not end.
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("multiple"), false}};
    // Without extensions the option is left out, and the dialog gets no filter.
    if (!filter.rules.isEmpty())
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
    QDBusMessage call = QDBusMessage::createMethodCall(portal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.FileChooser"),
                                                       QStringLiteral("OpenFile"));
    call << QString() << QGuiApplication::applicationDisplayName() << options;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    auto answered = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await answered;
    // The reply only confirms that the request was accepted; the user's choice comes with the
    // signal.
    if (watcher.isError()) {
        qWarning("file picker: the desktop's file dialog is not available");
        co_return std::nullopt;
    }
    // The signal may have come during the first wait. It is sent once, so awaiting it afterwards
    // would hang.
    if (!request->done) {
        auto finished = qCoro(request.get(), &detail::PortalRequest::finished);
        co_await finished;
    }
    const QString path = request->picked;
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// A service of another type under this name counts as none, because get() casts. The fallback is
// created once and never deleted.
FilePicker* FilePicker::current()
{
    if (auto* picker = PlatformRegistry::instance().get<FilePicker>(QString::fromLatin1(service::filePicker)))
        return picker;
    static FilePicker* desktop = new FilePicker;
    return desktop;
}

}  // namespace nuvaro::platform

namespace nuvaro::platform::detail {

void PortalRequest::response(uint code, const QVariantMap& results)
{
    QString path;
    if (code == 0) {
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (!uris.isEmpty()) {
            const QUrl url(uris.first());
            if (url.isLocalFile())
                path = url.toLocalFile();
        }
    }
    // Both fields are set before the emit, which may resume pickFile(); that coroutine reads
    // picked and owns this object, so nothing follows the emit.
    done = true;
    picked = path;
    emit finished(path);
}

}  // namespace nuvaro::platform::detail
