/*
 * Reads the desktop's colour preference over D-Bus and writes it to the window as an X11 property.
 * Two routes lead to applyScheme: apply() asks the portal once, and onSettingChanged reacts to the
 * change signal the constructor subscribes to. Both strip variant layers with unwrap and go on
 * only when a number comes out. The constructor sends no query, so the first value needs a call to
 * apply().
 */
#include "platform/title_bar_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace nuvaro::platform {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Unwraps the nested variants that the portal's Read answers with.
QVariant unwrap(QVariant v)
{
    // Loops because the number of layers may differ: a value wrapped twice takes two passes, a
    // plain one takes none.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
}  // namespace

TitleBarTheme::TitleBarTheme(QWindow* window, QObject* parent) : QObject(parent), window_(window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

void TitleBarTheme::apply()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Blocks the calling thread for at most 500 ms, so a slow portal delays the caller no longer
    // than that.
    QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;  // no portal: the title bar stays as the window manager draws it
    const QVariant value = unwrap(reply.arguments().first());
    // toUInt gives 0 on failure, which is also a real preference value; ok tells the two apart.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (ok)
        applyScheme(scheme);
}

void TitleBarTheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal is subscribed to without a filter on group or key, so other settings arrive here
    // too.
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    if (ok)
        applyScheme(scheme);
}

void TitleBarTheme::applyScheme(uint scheme)
{
    if (!window_ || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* conn = x11->connection();
    const QByteArray name("_GTK_THEME_VARIANT");
    xcb_intern_atom_reply_t* prop = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(name.size()), name.constData()), nullptr);
    const QByteArray type("UTF8_STRING");
    xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(type.size()), type.constData()), nullptr);
    if (prop && utf8) {
        // Only 1 selects dark; 0 (no preference) and 2 both give light.
        const QByteArray variant = scheme == 1 ? QByteArray("dark") : QByteArray("light");
        // Format 8 makes the length a count of bytes: 4 for "dark", 5 for "light", with no
        // terminating zero.
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, xcb_window_t(window_->winId()), prop->atom, utf8->atom, 8,
                            uint32_t(variant.size()), variant.constData());
        // xcb buffers requests, so without the flush the change could sit unsent.
        xcb_flush(conn);
    }
    free(prop);
    free(utf8);
}

}  // namespace nuvaro::platform
