/*
 * Builds each server address as encoded bytes and leaves QUrl only the parsing of the finished
 * text. The public methods check or format their inputs and hand plain, unencoded text to
 * address(), which does all the percent-encoding; text that was encoded before that call would
 * have its percent signs encoded again. Scheme, host and base path are read from the stored
 * credentials at each call. Nothing here changes the object, so calls need no particular order.
 */
#include "sourcekit/xtream_urls.h"

#include "sourcekit/iptv_exception.h"

namespace nuvaro {

namespace {

// Accepts ASCII digits only; QChar::isDigit() would also let through digits of other scripts. An
// empty text is refused, so "" never passes as an id.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// An extension such as "m3u8" passes, while "tar.gz" fails on the dot and an accented letter fails
// on its code.
bool lettersAndDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

// Percent-encodes the UTF-8 bytes of text, keeping the bytes for which keep() holds.
template <typename Keep>
void encodeInto(QByteArray& out, const QString& text, Keep keep, bool spaceAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    for (char ch : bytes) {
        // The byte must be unsigned before the shift: 0xC3 gives index 12 and then 3, so "%C3",
        // where a negative char would index before the table.
        const auto b = static_cast<unsigned char>(ch);
        if (keep(b)) {
            out += char(b);
        } else if (spaceAsPlus && b == ' ') {
            // Reached only after keep() refused the space. In a query a literal plus is refused
            // too and becomes "%2B", so the two stay distinct.
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
}

inline bool unreserved(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_'
        || b == '~';
}

// RFC 3986 pchar without the percent sign: unreserved, sub-delims, ":" and "@".
inline bool segmentChar(unsigned char b)
{
    // A slash is not in this set, so "a/b" as a password is written "a%2Fb" and remains one
    // segment.
    return unreserved(b) || b == '!' || b == '$' || b == '&' || b == '\'' || b == '(' || b == ')' || b == '*' || b == '+'
        || b == ',' || b == ';' || b == '=' || b == ':' || b == '@';
}

}  // namespace

QUrl XtreamUrls::address(const QStringList& segments, const TextMap* query) const
{
    const QUrl& server = credentials_.server();
    QByteArray out = server.scheme().toLatin1() + "://" + server.authority(QUrl::FullyEncoded).toLatin1();
    // The server's own path segments without the empty ones, then the new segments.
    QStringList all;
    // Splitting comes before decoding, so an encoded slash stays inside its segment. Decoding then
    // prevents double encoding: "/my%20tv/" yields the one segment "my tv", which is written as
    // "my%20tv" again.
    for (const QString& segment : server.path(QUrl::FullyEncoded).split(QLatin1Char('/')))
        if (!segment.isEmpty())
            all << QUrl::fromPercentEncoding(segment.toLatin1());
    all << segments;
    for (const QString& segment : all) {
        out += '/';
        encodeInto(out, segment, segmentChar, false);
    }
    if (query) {
        out += '?';
        bool first = true;
        for (const auto& [key, value] : *query) {
            if (!first)
                out += '&';
            first = false;
            encodeInto(out, key, unreserved, true);
            out += '=';
            encodeInto(out, value, unreserved, true);
        }
    }
    // Strict parsing does not repair bad characters, so the bytes built above have to be fully
    // encoded already.
    return QUrl::fromEncoded(out, QUrl::StrictMode);
}

QUrl XtreamUrls::api(const std::optional<QString>& action, const TextMap& parameters) const
{
    TextMap query = parameters;
    // Set after the caller's parameters, so the account's values win over a "username" or
    // "password" passed in.
    query.set(QStringLiteral("username"), credentials_.username());
    query.set(QStringLiteral("password"), credentials_.password());
    if (action)
        query.set(QStringLiteral("action"), *action);
    return address({QStringLiteral("player_api.php")}, &query);
}

QUrl XtreamUrls::stream(const QString& kind, const QString& id, const QString& extension) const
{
    // Only the id and extension are checked; the kind is just encoded as a segment.
    if (!allDigits(id) || !lettersAndDigits(extension))
        throw IptvException(QStringLiteral("invalid_stream_id"));
    return address({kind, credentials_.username(), credentials_.password(), id + QLatin1Char('.') + extension}, nullptr);
}

QUrl XtreamUrls::timeshift(const QString& streamId, std::chrono::milliseconds duration, std::chrono::milliseconds offset,
                           const QDateTime& start) const
{
    // Whole-number division: 5,399,999 ms gives 89 minutes, and 59,999 ms gives 0, which is
    // refused below like a negative duration.
    const qint64 minutes = duration.count() / 60000;
    if (!allDigits(streamId) || minutes < 1)
        throw IptvException(QStringLiteral("invalid_timeshift"));
    // Date and time are read after the shift, so the day can roll over: 23:30 UTC on 31 January
    // with an offset of one hour becomes 00:30 on 1 February.
    const QDateTime at = start.toUTC().addMSecs(offset.count());
    const QDate d = at.date();
    const QTime t = at.time();
    const QString startText = QStringLiteral("%1-%2-%3:%4-%5")
                                  .arg(d.year())
                                  .arg(d.month(), 2, 10, QLatin1Char('0'))
                                  .arg(d.day(), 2, 10, QLatin1Char('0'))
                                  .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                  .arg(t.minute(), 2, 10, QLatin1Char('0'));
    TextMap query;
    query.set(QStringLiteral("username"), credentials_.username());
    query.set(QStringLiteral("password"), credentials_.password());
    query.set(QStringLiteral("stream"), streamId);
    query.set(QStringLiteral("start"), startText);
    query.set(QStringLiteral("duration"), QString::number(minutes));
    return address({QStringLiteral("streaming"), QStringLiteral("timeshift.php")}, &query);
}

}  // namespace nuvaro
