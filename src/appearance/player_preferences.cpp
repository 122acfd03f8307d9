/*
 * Makes changed copies of the settings and maps stored texts to accepted values, with a fallback
 * for missing or unknown text instead of an error.
 */
#include "appearance/player_preferences.h"

#include "data/track_defaults.h"

namespace nuvaro {

PlayerPreferences PlayerPreferences::copyWith(const Changes& c) const
{
    PlayerPreferences p = *this;
    // An unset optional keeps the field, but one that holds an empty string overwrites it, so a
    // language can be cleared this way.
    if (c.audioLanguage) p.audioLanguage = *c.audioLanguage;
    if (c.buffer) p.buffer = *c.buffer;
    if (c.clock) p.clock = *c.clock;
    if (c.compactLists) p.compactLists = *c.compactLists;
    if (c.engine) p.engine = *c.engine;
    if (c.fillScreen) p.fillScreen = *c.fillScreen;
    if (c.hardwareDecoding) p.hardwareDecoding = *c.hardwareDecoding;
    if (c.hideSeconds) p.hideSeconds = *c.hideSeconds;
    if (c.subtitleLanguage) p.subtitleLanguage = *c.subtitleLanguage;
    if (c.subtitleSize) p.subtitleSize = *c.subtitleSize;
    if (c.traktOn) p.traktOn = *c.traktOn;
    return p;
}

QString PlayerPreferences::language(const std::optional<QString>& value, bool allowOff)
{
    if (!value)
        return QString();
    if (TrackDefaults::codes().contains(*value))
        return *value;
    // With allowOff false, a stored "off" falls through to the empty text; load passes true for
    // the subtitle language alone.
    if (allowOff && *value == u"off")
        return QStringLiteral("off");
    return QString();
}

int PlayerPreferences::hideSecondsFrom(const std::optional<QString>& v)
{
    bool ok = false;
    // A missing value becomes empty text, which toInt rejects. "6" gives 6, while "5" parses but
    // is not in the set and gives 4.
    const int n = v.value_or(QString()).toInt(&ok, 10);
    if (ok && (n == 3 || n == 4 || n == 6 || n == 8 || n == 12))
        return n;
    return 4;
}

QString PlayerPreferences::engineFrom(const std::optional<QString>& v)
{
    // The match is case-sensitive: "MPV" gives the empty text.
    return v && *v == u"mpv" ? QStringLiteral("mpv") : QString();
}

QString PlayerPreferences::subtitleSizeFrom(const std::optional<QString>& v)
{
    static const QStringList allowed = {QStringLiteral("small"), QStringLiteral("normal"), QStringLiteral("large")};
    return v && allowed.contains(*v) ? *v : QStringLiteral("normal");
}

QString PlayerPreferences::bufferFrom(const std::optional<QString>& v)
{
    static const QStringList allowed = {QStringLiteral("short"), QStringLiteral("normal"), QStringLiteral("long")};
    return v && allowed.contains(*v) ? *v : QStringLiteral("normal");
}

}  // namespace nuvaro
