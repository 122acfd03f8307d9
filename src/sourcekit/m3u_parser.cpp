#include "sourcekit/m3u_parser.h"

#include "sourcekit/iptv_exception.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

namespace nuvaro {

namespace {

// --- UTF-8 helpers on already validated text -------------------------------------------------

// Decodes the code point at s[i] (valid UTF-8); len receives its byte length.
inline char32_t decodeAt(std::string_view s, size_t i, size_t& len)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    if (b0 < 0xE0) {
        len = 2;
        return (char32_t(b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    }
    if (b0 < 0xF0) {
        len = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6)
            | (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    }
    len = 4;
    return (char32_t(b0 & 0x07) << 18) | (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12)
        | (char32_t(static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3F);
}

// The white space of the attribute pattern's \s: ASCII white space, no-break space, the Unicode
// space separators, line and paragraph separators and U+FEFF.
inline bool isPatternSpace(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// White space removed by trimming: the pattern's white space and U+0085.
inline bool isTrimSpace(char32_t c) { return isPatternSpace(c) || c == 0x85; }

// Byte length of the pattern white space at s[i], 0 when there is none.
inline size_t patternSpaceAt(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80)
        return (b == ' ' || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
    size_t len = 0;
    const char32_t c = decodeAt(s, i, len);
    return isPatternSpace(c) ? len : 0;
}

std::string_view trimmed(std::string_view s)
{
    size_t begin = 0;
    while (begin < s.size()) {
        size_t len = 0;
        if (!isTrimSpace(decodeAt(s, begin, len)))
            break;
        begin += len;
    }
    size_t end = s.size();
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        size_t len = 0;
        if (!isTrimSpace(decodeAt(s, start, len)))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

struct WordTable {
    bool word[256] = {};
    constexpr WordTable()
    {
        for (int c = 0; c < 256; ++c)
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
};
constexpr WordTable wordTable;

inline bool isWordChar(char c) { return wordTable.word[static_cast<unsigned char>(c)]; }

// The characters the title scan stops at: quotes and the comma.
struct TitleStops {
    bool stop[256] = {};
    constexpr TitleStops() { stop['"'] = stop['\''] = stop[','] = true; }
};
constexpr TitleStops titleStops;

// The characters that end an address's authority.
struct AuthorityEnds {
    bool end[256] = {};
    constexpr AuthorityEnds() { end['/'] = end['?'] = end['#'] = true; }
};
constexpr AuthorityEnds authorityEnds;

inline bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

inline QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
// The same for text known to be ASCII, which needs no decoding.
inline QString text(std::string_view s, bool ascii)
{
    return ascii ? QString::fromLatin1(s.data(), qsizetype(s.size())) : text(s);
}

inline bool holdsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The attribute keys the reader itself looks up.
const QString kTvgId = QStringLiteral("tvg-id");
const QString kTvgName = QStringLiteral("tvg-name");
const QString kTvgLogo = QStringLiteral("tvg-logo");
const QString kGroupTitle = QStringLiteral("group-title");

// Attribute keys repeat on every entry; sharing their texts saves an allocation per attribute,
// and a key shared with the reader's own lookups is found by its address.
class KeyCache {
public:
    KeyCache()
    {
        for (const QString* known : {&kTvgId, &kTvgName, &kTvgLogo, &kGroupTitle}) {
            const std::string bytes = known->toStdString();
            Slot& slot = slots_[slotOf(bytes)];
            slot.raw = bytes;
            slot.value = *known;
        }
    }

    // The lower-cased key as a text shared by every use of the same key as written.
    QString key(std::string_view rawKey)
    {
        Slot& slot = slots_[slotOf(rawKey)];
        if (slot.raw.size() != rawKey.size() || std::memcmp(slot.raw.data(), rawKey.data(), rawKey.size()) != 0) {
            slot.raw.assign(rawKey);
            const std::string lowered = asciiLower(rawKey);
            slot.value = QString::fromLatin1(lowered.data(), qsizetype(lowered.size()));
        }
        return slot.value;
    }

private:
    struct Slot {
        std::string raw;  // the key as written
        QString value;
    };

    // Keys are short and differ in their length, their ends or their middle.
    static size_t slotOf(std::string_view rawKey)
    {
        const auto at = [&](size_t i) { return size_t(static_cast<unsigned char>(rawKey[i])); };
        const size_t n = rawKey.size();
        const size_t hash = ((n * 31 + at(0)) * 31 + at(n - 1)) * 31 + at(n / 2);
        return (hash ^ (hash >> 7)) % slotCount;
    }

    static constexpr size_t slotCount = 128;
    Slot slots_[slotCount];
};

// Merges every attribute of the line into `into`, in the order found; a later value for the same
// key wins. Matches `([\w-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s,]+))` applied globally.
void scanAttributes(std::string_view s, bool ascii, TextMap& into, KeyCache& keys)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (!isWordChar(s[i])) {
            ++i;
            continue;
        }
        // Every start inside one run of key characters shares what follows the run, so the
        // leftmost match, if any, starts at the run's first character.
        const size_t keyBegin = i;
        while (i < n && isWordChar(s[i]))
            ++i;
        const size_t keyEnd = i;
        size_t j = keyEnd;
        while (j < n) {
            const size_t len = patternSpaceAt(s, j);
            if (!len)
                break;
            j += len;
        }
        if (j >= n || s[j] != '=')
            continue;
        ++j;
        while (j < n) {
            const size_t len = patternSpaceAt(s, j);
            if (!len)
                break;
            j += len;
        }
        if (j >= n)
            continue;
        std::string_view value;
        size_t matchEnd = 0;
        const char open = s[j];
        if (open == '"' || open == '\'') {
            const size_t close = s.find(open, j + 1);
            if (close != std::string_view::npos) {
                value = s.substr(j + 1, close - j - 1);
                matchEnd = close + 1;
            }
        }
        if (!matchEnd) {
            // Unquoted: a run up to white space or a comma (an unclosed quote is part of it).
            size_t k = j;
            while (k < n && s[k] != ',') {
                if (static_cast<unsigned char>(s[k]) < 0x80) {
                    const char c = s[k];
                    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
                        break;
                    ++k;
                } else {
                    size_t len = 0;
                    if (isPatternSpace(decodeAt(s, k, len)))
                        break;
                    k += len;
                }
            }
            if (k == j)
                continue;
            value = s.substr(j, k - j);
            matchEnd = k;
        }
        into.set(keys.key(s.substr(keyBegin, keyEnd - keyBegin)), text(value, ascii));
        i = matchEnd;
    }
}

// Splits at the first occurrence of sep that stands after at least one character.
inline bool splitAtFirst(std::string_view s, char sep, std::string_view& before, std::string_view& after)
{
    const size_t at = s.find(sep);
    if (at == std::string_view::npos || at == 0)
        return false;
    before = s.substr(0, at);
    after = s.substr(at + 1);
    return true;
}

bool isHeaderName(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// The length of the case-insensitive "scheme" of a "scheme://" prefix with one of the stream
// schemes; 0 without one. A line without it cannot have an accepted scheme and a host.
size_t streamSchemeLength(std::string_view s)
{
    static constexpr std::string_view schemes[] = {"http", "https", "rtsp", "rtmp", "udp"};
    for (std::string_view scheme : schemes) {
        if (s.size() < scheme.size() + 3)
            continue;
        bool same = true;
        for (size_t k = 0; k < scheme.size() && same; ++k) {
            char c = s[k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == scheme[k];
        }
        if (same && s.substr(scheme.size(), 3) == "://")
            return scheme.size();
    }
    return 0;
}


// --- address acceptance ----------------------------------------------------------------------
//
// An address is accepted when it parses as a URI, its scheme is one of the stream schemes and its
// host is not empty. Parsing every address fully is the dearest step of reading a playlist, so
// plain well-formed addresses (ASCII, a host name or dotted IPv4 address, an optional port and
// only RFC 3986 characters) are recognised here; everything else goes to the full parser.

enum class QuickCheck { accept, undecided };

inline bool isHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Character classes of RFC 3986: bit 1 user information, bit 2 path, query and fragment.
struct UriTable {
    unsigned char bits[256] = {};
    constexpr UriTable()
    {
        for (int c = 0; c < 256; ++c) {
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                || c == '.' || c == '_' || c == '~';
            const bool subDelim = c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*'
                || c == '+' || c == ',' || c == ';' || c == '=';
            if (unreserved || subDelim || c == ':')
                bits[c] |= 1;
            if (unreserved || subDelim || c == ':' || c == '@' || c == '/' || c == '?')
                bits[c] |= 2;
        }
    }
};
constexpr UriTable uriTable;
constexpr unsigned char userInfoChars = 1;
constexpr unsigned char pathChars = 2;

// True when s holds only characters of the class and valid percent escapes.
bool plainComponent(std::string_view s, unsigned char charClass)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (uriTable.bits[c] & charClass)
            continue;
        if (c == '%' && i + 2 < s.size() && isHex(static_cast<unsigned char>(s[i + 1]))
            && isHex(static_cast<unsigned char>(s[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Characters of a plain host name: digits, letters with "-" and "_", and the dot.
constexpr unsigned char hostOther = 0, hostDigit = 1, hostLetter = 2, hostDot = 3;
struct HostTable {
    unsigned char kind[256] = {};
    constexpr HostTable()
    {
        for (int c = '0'; c <= '9'; ++c)
            kind[c] = hostDigit;
        for (int c = 'a'; c <= 'z'; ++c)
            kind[c] = kind[c - 'a' + 'A'] = hostLetter;
        kind['-'] = kind['_'] = hostLetter;
        kind['.'] = hostDot;
    }
};
constexpr HostTable hostTable;

// A host name of letters, digits, "-" and "_" in labels of 1 to 63 characters that neither
// start nor end with "-", whose last label is not all digits; or a dotted IPv4 address.
bool plainHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    size_t labelStart = 0;
    bool labelDigitsOnly = true;
    bool anyLetter = false;
    int labels = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        const unsigned char kind = i < host.size() ? hostTable.kind[static_cast<unsigned char>(host[i])] : hostDot;
        if (kind == hostDigit)
            continue;
        if (kind == hostDot) {
            const size_t length = i - labelStart;
            if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-')
                return false;
            if (length >= 4 && (host[labelStart] | 0x20) == 'x' && (host[labelStart + 1] | 0x20) == 'n'
                && host[labelStart + 2] == '-' && host[labelStart + 3] == '-')
                return false;  // an international name: the full parser checks it
            ++labels;
            if (i == host.size())
                break;
            labelStart = i + 1;
            labelDigitsOnly = true;
            continue;
        }
        if (kind != hostLetter)
            return false;
        labelDigitsOnly = false;
        anyLetter = true;
    }
    if (anyLetter)
        return !labelDigitsOnly;  // a last label of digits only could be read as a number
    // Digits and dots only: exactly four numbers 0-255 without leading zeros.
    if (labels != 4)
        return false;
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos)
            dot = host.size();
        const std::string_view part = host.substr(start, dot - start);
        if (part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        int value = 0;
        for (char d : part)
            value = value * 10 + (d - '0');
        if (value > 255)
            return false;
        start = dot + 1;
    }
    return true;
}

QuickCheck quickAddressCheck(std::string_view s, size_t schemeLength)
{
    const std::string_view rest = s.substr(schemeLength + 3);
    size_t authorityEnd = 0;
    while (authorityEnd < rest.size() && !authorityEnds.end[static_cast<unsigned char>(rest[authorityEnd])])
        ++authorityEnd;
    std::string_view authority = rest.substr(0, authorityEnd);
    // User information ends at the last "@"; most addresses have none, which memchr tells fast.
    const size_t at = authority.find('@') == std::string_view::npos ? std::string_view::npos : authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!plainComponent(authority.substr(0, at), userInfoChars))
            return QuickCheck::undecided;
        authority = authority.substr(at + 1);
    }
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return QuickCheck::undecided;
        int value = 0;
        for (char c : port) {
            if (!(c >= '0' && c <= '9'))
                return QuickCheck::undecided;
            value = value * 10 + (c - '0');
        }
        if (value > 65535)
            return QuickCheck::undecided;
        authority = authority.substr(0, colon);
    }
    if (!plainHost(authority))
        return QuickCheck::undecided;
    std::string_view tail = rest.substr(authorityEnd);
    const size_t hash = tail.find('#');
    if (hash != std::string_view::npos) {
        if (!plainComponent(tail.substr(hash + 1), pathChars))
            return QuickCheck::undecided;
        tail = tail.substr(0, hash);
    }
    return plainComponent(tail, pathChars) ? QuickCheck::accept : QuickCheck::undecided;
}

// The directive machine: one entry's worth of state.
class EntryState {
public:
    // nonAscii: whether the line holds any byte above 0x7F (else it cannot hold a byte order mark).
    std::optional<Channel> line(std::string_view raw, bool nonAscii)
    {
        ascii_ = !nonAscii;
        std::string withoutBom;
        const size_t bom = nonAscii ? raw.find("\xEF\xBB\xBF") : std::string_view::npos;
        if (bom != std::string_view::npos) {
            withoutBom.reserve(raw.size() - 3);
            withoutBom.append(raw.substr(0, bom));
            withoutBom.append(raw.substr(bom + 3));
            raw = withoutBom;
        }
        const std::string_view s = trimmed(raw);
        if (s.empty())
            return std::nullopt;

        if (s[0] == '#') {
            directive(s);
            return std::nullopt;
        }
        return address(s);
    }

private:
    void directive(std::string_view s)
    {
        if (startsWith(s, "#EXTM3U")) {
            TextMap header;
            scanAttributes(s, ascii_, header, keys_);
            header_ = header.isEmpty() ? nullptr : std::make_shared<const TextMap>(std::move(header));
        } else if (startsWith(s, "#EXTINF:")) {
            // Every entry reads the header's attributes through one shared copy: a long header
            // line costs its memory once, not once an entry.
            attributes_.setBase(header_);
            scanAttributes(s, ascii_, attributes_, keys_);
            headers_.clear();
            drm_.clear();
            group_.reset();
            title_.reset();
            const std::string_view rest = s.substr(8);
            size_t k = 0;
            while (k < rest.size()) {
                while (k < rest.size() && !titleStops.stop[static_cast<unsigned char>(rest[k])])
                    ++k;
                if (k == rest.size())
                    break;
                const char c = rest[k];
                if (c == '"' || c == '\'') {
                    // A quoted run that only the same quote character closes.
                    const size_t close = rest.find(c, k + 1);
                    if (close == std::string_view::npos)
                        break;
                    k = close + 1;
                } else if (c == ',') {
                    title_ = text(trimmed(rest.substr(k + 1)), ascii_);
                    break;
                } else {
                    ++k;
                }
            }
        } else if (startsWith(s, "#EXTGRP:")) {
            group_ = text(trimmed(s.substr(8)));
        } else if (startsWith(s, "#EXTVLCOPT:")) {
            std::string_view key, value;
            if (!splitAtFirst(s.substr(11), '=', key, value))
                return;
            const std::string lowered = asciiLower(key);
            if (lowered == "http-user-agent") {
                if (!holdsLineBreak(value))
                    headers_.set(QStringLiteral("User-Agent"), text(value));
            } else if (lowered == "http-referrer" || lowered == "http-referer") {
                if (!holdsLineBreak(value))
                    headers_.set(QStringLiteral("Referer"), text(value));
            } else if (lowered == "http-headers") {
                size_t start = 0;
                while (start <= value.size()) {
                    size_t bar = value.find('|', start);
                    if (bar == std::string_view::npos)
                        bar = value.size();
                    std::string_view name, headerValue;
                    if (splitAtFirst(value.substr(start, bar - start), ':', name, headerValue)) {
                        name = trimmed(name);
                        headerValue = trimmed(headerValue);
                        if (isHeaderName(name) && !holdsLineBreak(headerValue))
                            headers_.set(text(name), text(headerValue));
                    }
                    start = bar + 1;
                }
            }
        } else if (startsWith(s, "#KODIPROP:")) {
            std::string_view key, value;
            if (!splitAtFirst(s.substr(10), '=', key, value))
                return;
            if (key == "inputstream.adaptive.license_type" || key == "inputstream.adaptive.license_key")
                drm_.set(text(key), text(value));
        }
    }

    std::optional<Channel> address(std::string_view s)
    {
        std::optional<Channel> result;
        if (const size_t schemeLength = streamSchemeLength(s)) {
            if (quickAddressCheck(s, schemeLength) == QuickCheck::accept) {
                result = makeChannel(Channel::CheckedAddress{text(s, ascii_)});
            } else {
                QUrl url(text(s), QUrl::TolerantMode);
                if (url.isValid() && !url.host().isEmpty()) {
                    const QString scheme = url.scheme();
                    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                        || scheme == QLatin1String("rtsp") || scheme == QLatin1String("rtmp")
                        || scheme == QLatin1String("udp"))
                        // Kept as written: entry ids are built from the path's escapes as they stand.
                        result = makeChannel(Channel::CheckedAddress{text(s)});
                }
            }
        }
        attributes_.clear();
        headers_.clear();
        drm_.clear();
        title_.reset();
        group_.reset();
        return result;
    }

    template <typename Address>
    Channel makeChannel(Address url)
    {
        QString name;
        if (title_ && !title_->isEmpty())
            name = *title_;
        else if (const QString* tvgName = attributes_.find(kTvgName))
            name = *tvgName;
        else
            name = QStringLiteral("Channel");
        auto optionalAttribute = [this](const QString& key) -> std::optional<QString> {
            if (const QString* v = attributes_.find(key))
                return *v;
            return std::nullopt;
        };
        std::optional<QString> group = group_ ? group_ : optionalAttribute(kGroupTitle);
        std::optional<QString> tvgId = optionalAttribute(kTvgId);
        std::optional<QString> logo = optionalAttribute(kTvgLogo);
        return Channel(std::move(name), std::move(url), std::move(tvgId), std::move(logo), std::move(group),
                       std::move(attributes_), {std::move(headers_), std::move(drm_)});
    }

    KeyCache keys_;
    std::shared_ptr<const TextMap> header_;
    TextMap attributes_;
    TextMap headers_;
    TextMap drm_;
    std::optional<QString> title_;
    std::optional<QString> group_;
    bool ascii_ = true;  // whether the line being read is all ASCII
};

class ParseFailure {};

// Strict UTF-8 validation, the line limit and the line splitter, chunk by chunk.
class LineReader {
public:
    LineReader(ByteSource& source, qint64 limit) : source_(source), limit_(limit) {}

    // The next line (without its terminator), valid until the next call; false at the end.
    bool next(std::string_view& line)
    {
        if (clearPartial_) {
            partial_.clear();
            clearPartial_ = false;
        }
        if (finished_)
            return false;
        for (;;) {
            if (pos_ == end_) {
                std::optional<QByteArray> chunk = source_.next();
                if (!chunk) {
                    if (need_)
                        throw ParseFailure();  // a sequence cut off by the end of input
                    finished_ = true;
                    if (partial_.empty())
                        return false;
                    line = partial_;  // a final line without a line break
                    clearPartial_ = true;
                    lastNonAscii_ = std::exchange(nonAscii_, false);
                    return true;
                }
                chunk_ = std::move(*chunk);
                pos_ = chunk_.constData();
                end_ = pos_ + chunk_.size();
                continue;
            }
            const char* start = pos_;
            if (scanToBreak()) {
                const char* lineEnd = pos_;
                ++pos_;  // the CR or LF; an LF right after a CR then gives an empty line
                units_ = 0;
                lastNonAscii_ = std::exchange(nonAscii_, false);
                if (partial_.empty()) {
                    line = std::string_view(start, size_t(lineEnd - start));
                } else {
                    partial_.append(start, lineEnd);
                    line = partial_;
                    clearPartial_ = true;
                }
                return true;
            }
            partial_.append(start, pos_);
        }
    }

    // Whether the line last returned held a byte above 0x7F.
    bool lineHadNonAscii() const { return lastNonAscii_; }

private:
    // Validates and counts up to the next CR or LF; true with pos_ on it, false at the chunk end.
    bool scanToBreak()
    {
        const char* p = pos_;
        const char* const e = end_;
        while (p < e) {
            const auto b = static_cast<unsigned char>(*p);
            if (need_ == 0 && b >= 0x0E && b < 0x80) {
                // A run of printable ASCII, eight bytes at a time while no byte is a control
                // character (below 0x0E) or non-ASCII.
                const char* run = p;
                constexpr uint64_t ones = 0x0101010101010101ull;
                constexpr uint64_t highs = 0x8080808080808080ull;
                while (e - p >= 8) {
                    uint64_t w;
                    std::memcpy(&w, p, 8);
                    if (((w - ones * 0x0E) | w) & highs)
                        break;
                    p += 8;
                }
                while (p < e && static_cast<unsigned char>(*p) >= 0x0E && static_cast<unsigned char>(*p) < 0x80)
                    ++p;
                units_ += p - run;
                if (units_ > limit_)
                    throw ParseFailure();
                continue;
            }
            if (b < 0x80) {
                if (need_)
                    throw ParseFailure();
                if (b == '\n' || b == '\r') {
                    pos_ = p;
                    return true;
                }
                if (++units_ > limit_)
                    throw ParseFailure();
            } else if (need_) {
                if ((b & 0xC0) != 0x80)
                    throw ParseFailure();
                cp_ = (cp_ << 6) | (b & 0x3F);
                if (--need_ == 0 && (cp_ < min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF)))
                    throw ParseFailure();
            } else {
                nonAscii_ = true;
                if (b >= 0xC2 && b <= 0xDF) {
                    need_ = 1;
                    cp_ = b & 0x1F;
                    min_ = 0x80;
                    ++units_;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    need_ = 2;
                    cp_ = b & 0x0F;
                    min_ = 0x800;
                    ++units_;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    need_ = 3;
                    cp_ = b & 0x07;
                    min_ = 0x10000;
                    units_ += 2;  // a surrogate pair
                } else {
                    throw ParseFailure();
                }
                if (units_ > limit_)
                    throw ParseFailure();
            }
            ++p;
        }
        pos_ = p;
        return false;
    }

    ByteSource& source_;
    const qint64 limit_;
    QByteArray chunk_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    std::string partial_;  // the start of a line that spans chunks
    bool clearPartial_ = false;
    bool finished_ = false;
    bool nonAscii_ = false;
    bool lastNonAscii_ = false;
    qint64 units_ = 0;
    int need_ = 0;
    char32_t cp_ = 0;
    char32_t min_ = 0;
};

class M3uStream final : public PullSource<Channel> {
public:
    M3uStream(std::unique_ptr<ByteSource> source, qint64 limit)
        : source_(std::move(source)), reader_(*source_, limit)
    {
    }

    std::optional<Channel> next() override
    {
        if (failed_)
            throw IptvException(QStringLiteral("invalid_playlist"));
        if (ended_ || cancelled_.load())
            return std::nullopt;
        try {
            std::string_view line;
            while (reader_.next(line)) {
                if (std::optional<Channel> channel = state_.line(line, reader_.lineHadNonAscii()))
                    return channel;
                if (cancelled_.load())
                    return std::nullopt;
            }
            ended_ = true;
            return std::nullopt;
        } catch (...) {
            if (cancelled_.load())
                return std::nullopt;  // the consumer stopped; the source's own ending is no failure
            failed_ = true;
            source_->cancel();
            throw IptvException(QStringLiteral("invalid_playlist"));
        }
    }

    void cancel() override
    {
        if (cancelled_.exchange(true))
            return;
        source_->cancel();
    }

private:
    std::unique_ptr<ByteSource> source_;
    LineReader reader_;
    EntryState state_;
    std::atomic<bool> cancelled_{false};
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PullSource<Channel>> M3uParser::parse(std::unique_ptr<ByteSource> bytes) const
{
    return std::make_unique<M3uStream>(std::move(bytes), lineLimit);
}

}  // namespace nuvaro
