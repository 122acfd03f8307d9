#pragma once
// Offering the playing stream to another application of the device through the application's
// own native channel. Only plain web addresses without credentials ever leave the application.

#include <QCoroTask>
#include <QString>

namespace nuvaro {

// True for an address of at most 8192 characters that parses, has the scheme http or https, a
// host, and no user name or password.
bool playableExternalUrl(const QString& address);

// Asks the native side to play the address (the request carries the title's first 200
// characters). Answers false at once for an address playableExternalUrl refuses, and false when
// the channel has no handler or the native side failed; true only when another application
// took the stream. Any other failure passes on.
QCoro::Task<bool> openExternalPlayer(QString address, QString title);

}  // namespace nuvaro
