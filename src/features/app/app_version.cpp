/*
 * Splits at the first plus sign, so a later one stays inside the brackets: "1.0+9+x" becomes "1.0
 * (9+x)".
 */
#include "features/app/app_version.h"

namespace nuvaro {

QString appVersionShown(const QString& version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return version;
    return version.left(plus) + QStringLiteral(" (") + version.mid(plus + 1) + QLatin1Char(')');
}

}  // namespace nuvaro
