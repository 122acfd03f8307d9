#pragma once
// The library shell's two start-up services that need no user action: the cloud link (the
// client and the link controller, the name the device pairs under, a restored link, and on the
// very first run with an empty library the pairing screen offered once) and the update reminder
// (five seconds after the start, a dialog for a newer published version).
//
// Both run on the UI thread beside the shell's own start and never hold up the library. The
// ShellState members themselves are in shell_cloud.cpp; the helpers below are shared with the
// pairing screen, the cloud card and the tests.

#include "cloud/cloud_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QQuickItem;

namespace nuvaro {

class HttpClient;
class LibraryStore;

// What the shell's cloud link works with. The program uses the defaults; tests give a key store
// of their own, a shorter reminder wait or a launcher that records the address.
struct ShellCloudSetup {
    // The services handed to the controller (the platform's key store, clock and timers when empty).
    std::function<CloudServices()> services;
    // Opens an address in the browser; the platform's URL launcher when empty. True when opened.
    std::function<bool(const QUrl&)> launchUrl;
    // The HTTP client of the update check (a private one when empty).
    std::function<std::shared_ptr<HttpClient>()> updateClient;
    // The wait before the update check.
    qint64 updateDelayMs = 5'000;
};
ShellCloudSetup& shellCloudSetup();

// The name under which the device introduces itself for a platform word.
QString deviceLabelFor(const QString& platformWord);

// Whether the first-run pairing offer is due: nothing stored under "firstPairingShown" and no
// playlist source. When it answers true it has already recorded the offer.
QCoro::Task<bool> firstPairingDue(LibraryStore& store);

// Starts pairing under the device name (not awaited) and shows the pairing screen above the
// navigator that holds the context; completes when the screen has closed.
QCoro::Task<> openPairingScreen(QQuickItem* context, QPointer<CloudController> controller, QString deviceName);

}  // namespace nuvaro
