/*
 * Turns instants into the guide's date and time texts. The language code picks a fixed pattern,
 * and a locale of the same language supplies the month names. The functions keep no state.
 */
#include "features/guide/guide_dates.h"

#include <QDateTime>
#include <QLocale>

namespace nuvaro::guide_dates {

namespace {

// The short month-day-year patterns of the program's languages (common locale data), written
// for QLocale::toString.
QString datePattern(const QString& language)
{
    // Characters that are not pattern letters, such as the dots and the Chinese signs, are copied
    // into the text as they stand. A region is cut off first, so "de_AT" uses the "de" row.
    static const struct {
        const char* code;
        const char* pattern;
    } patterns[] = {
        {"ar", "d MMM yyyy"},   {"da", "d. MMM yyyy"}, {"de", "dd.MM.yyyy"}, {"en", "MMM d, yyyy"},
        {"es", "d MMM yyyy"},   {"fi", "d.M.yyyy"},    {"fr", "d MMM yyyy"}, {"is", "d. MMM yyyy"},
        {"it", "d MMM yyyy"},   {"nb", "d. MMM yyyy"}, {"pl", "d MMM yyyy"}, {"sv", "d MMM yyyy"},
        {"zh", "yyyy年M月d日"},
    };
    const QString code = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    for (const auto& p : patterns)
        if (code == QLatin1String(p.code))
            return QString::fromUtf8(p.pattern);
    return QStringLiteral("MMM d, yyyy");
}

QString timePattern(const QString& language)
{
    const QString code = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (code == QLatin1String("fi"))
        return QStringLiteral("H.mm");
    if (code == QLatin1String("da"))
        return QStringLiteral("HH.mm");
    return QStringLiteral("HH:mm");
}

QLocale localeOf(const QString& language)
{
    // An empty language gets English, in line with the English default of datePattern().
    return language.isEmpty() ? QLocale(QLocale::English) : QLocale(language);
}

}  // namespace

QString date(qint64 ms, const QString& language)
{
    return localeOf(language).toString(QDateTime::fromMSecsSinceEpoch(ms).date(), datePattern(language));
}

QString time(qint64 ms, const QString& language)
{
    return localeOf(language).toString(QDateTime::fromMSecsSinceEpoch(ms).time(), timePattern(language));
}

QString span(qint64 startMs, qint64 stopMs, const QString& language)
{
    // An en dash joins the two times, without spaces; Finnish gives "14.30–15.00". The day is not
    // shown, even when the span crosses midnight.
    return time(startMs, language) + QChar(0x2013) + time(stopMs, language);
}

}  // namespace nuvaro::guide_dates
