#pragma once
// The texts of the cloud link's problems and of failed account playlists, shared by the cloud
// card and the pairing screen.

#include <QString>

namespace nuvaro {

class AppLocalizations;
enum class PlaylistFailureReason;

// "expired", "revoked", "network", "rate_limited"; any other code reads as a general error.
QString problemText(const AppLocalizations& texts, const QString& code);
QString failureText(const AppLocalizations& texts, PlaylistFailureReason reason);

}  // namespace nuvaro
