/*
 * Maps problem codes and playlist failure reasons to localized texts, with a general text as the
 * fallback in both cases. Codes are compared exactly, so "Expired" with a capital gets the general
 * error.
 */
#include "features/cloud/cloud_texts.h"

#include "cloud/device_config.h"
#include "l10n/app_localizations.h"

namespace nuvaro {

QString problemText(const AppLocalizations& texts, const QString& code)
{
    if (code == QLatin1String("expired"))
        return texts.cloudExpired();
    if (code == QLatin1String("revoked"))
        return texts.cloudRevoked();
    if (code == QLatin1String("network"))
        return texts.cloudNetwork();
    if (code == QLatin1String("rate_limited"))
        return texts.cloudRateLimited();
    return texts.cloudError();
}

QString failureText(const AppLocalizations& texts, PlaylistFailureReason reason)
{
    switch (reason) {
    case PlaylistFailureReason::Denied: return texts.cloudPlaylistDenied();
    case PlaylistFailureReason::Missing: return texts.cloudPlaylistMissing();
    case PlaylistFailureReason::Network: return texts.cloudPlaylistNetwork();
    case PlaylistFailureReason::Empty: return texts.cloudPlaylistEmpty();
    case PlaylistFailureReason::Invalid: return texts.cloudPlaylistInvalid();
    case PlaylistFailureReason::Limit: return texts.cloudPlaylistLimit();
    // Leaves the switch for the return below, which also catches a value outside the listed ones.
    // With no default branch, compilers that check enum switches can point out a reason added
    // later.
    case PlaylistFailureReason::Unavailable: break;
    }
    return texts.cloudPlaylistUnavailable();
}

}  // namespace nuvaro
