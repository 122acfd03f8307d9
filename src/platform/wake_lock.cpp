/*
 * Keeps the screen awake by holding a cookie from the desktop's screensaver service. setHeld
 * records the wish in wanted_ and sends a request only if neither a cookie nor a request exists;
 * the reply handler then compares the result with the latest wish. A cookie_ of 0 means none is
 * held.
 */
#include "platform/wake_lock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace nuvaro::platform {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString objectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interfaceName = QStringLiteral("org.freedesktop.ScreenSaver");

}  // namespace

WakeLock::WakeLock(QString reason, QObject* parent) : QObject(parent), reason_(std::move(reason)) {}

WakeLock::~WakeLock()
{
    if (cookie_)
        uninhibit(cookie_);
}

void WakeLock::setHeld(bool held)
{
    if (held == wanted_)
        return;
    wanted_ = held;
    // Switching on, off and on again before the reply sends one request, and its cookie is kept.
    if (held && !cookie_ && !requestPending_)
        inhibit();
    else if (!held && cookie_) {
        uninhibit(cookie_);
        cookie_ = 0;
        emit cookieChanged();
    }
}

void WakeLock::inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason_;
    requestPending_ = true;
    // The call is asynchronous, so setHeld returns before the cookie is known.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        requestPending_ = false;
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;  // no screensaver service: nothing to keep awake
        const uint cookie = reply.value();
        // setHeld(false) had no cookie to return at that time, so a late cookie, say 7, is given
        // back here and never stored.
        if (!wanted_) {
            // Let go while the request was under way.
            uninhibit(cookie);
            return;
        }
        cookie_ = cookie;
        emit cookieChanged();
    });
}

void WakeLock::uninhibit(uint cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("UnInhibit"));
    call << cookie;
    // Sent without waiting for an answer; callers treat the cookie as gone at once.
    bus.asyncCall(call);
}

}  // namespace nuvaro::platform
