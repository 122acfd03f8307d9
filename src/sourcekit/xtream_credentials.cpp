/*
 * Stores the three account values first and validates the stored copies, so a constructor that
 * returns leaves an account that passed both checks.
 */
#include "sourcekit/xtream_credentials.h"

#include "sourcekit/iptv_exception.h"

namespace nuvaro {

XtreamCredentials::XtreamCredentials(Args args)
    : server_(std::move(args.server)), username_(std::move(args.username)), password_(std::move(args.password))
{
    const QString scheme = server_.scheme();
    const bool schemeOk = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!server_.isValid() || !schemeOk || server_.host().isEmpty() || !server_.userInfo().isEmpty()
        || server_.hasQuery() || server_.hasFragment())
        throw IptvException(QStringLiteral("invalid_server"));
    // Reached only with an acceptable address; a user name of one space passes.
    if (username_.isEmpty() || password_.isEmpty())
        throw IptvException(QStringLiteral("missing_credentials"));
}

}  // namespace nuvaro
