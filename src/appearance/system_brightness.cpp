/*
 * Asks the portal over the session bus anew on each call and treats a failed query as light.
 */
#include "appearance/system_brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace nuvaro {

bool systemPrefersDark()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the calling thread for up to 300 ms; a timeout yields an error message and so counts
    // as light.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant v = reply.arguments().first();
    // The number may arrive wrapped in more than one variant, so unwrapping repeats until a plain
    // value is left.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt() == 1;
}

}  // namespace nuvaro
