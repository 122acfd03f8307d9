/*
 * Turns a provider's reply into JSON either whole or as a list whose objects are built on request.
 * For a list, index() keeps the bytes and has Scanner check them all and note where each element
 * lies; object() then points Builder at one such span. Builder tests neither bounds nor syntax, so
 * it must only get bytes that Scanner has accepted. decodeReply() skips Scanner and feeds the JSON
 * library's event parser into IndexedDocument, which object() also falls back on for deeply nested
 * elements. Both routes must give the same values, so a change to one belongs in the other too.
 */
#include "sourcekit/xtream_list.h"

#include "sourcekit/iptv_exception.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <string>
#include <unordered_map>

namespace nuvaro {

namespace {

// Bytes that may stand in a string as they are and end nothing: printable ASCII but '"' and '\'.
struct PlainTable {
    // Indexed by an unsigned byte. 0x7F counts as plain, since JSON bars only bytes below 0x20
    // from standing raw; bytes from 0x80 up stay false and go to utf8().
    bool plain[256] = {};
    constexpr PlainTable()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainTable plainTable;

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The -1 lets Scanner refuse a bad escape; Builder adds the results up unchecked.
inline int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// strtod in the C locale, whatever locale the application runs in.
double cLocaleStrtod(const char* text)
{
    // Created on the first call and kept. Plain strtod follows the application's locale, and where
    // that has a decimal comma "1.5" would stop at 1.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, cLocale);
}

// Checks a reply byte by byte, as strictly as the JSON reader does (RFC 8259 grammar, strict
// UTF-8, paired surrogate escapes, finite numbers), and records the span of each element of the
// top-level array. Containers are tracked on an explicit stack, so depth costs no recursion.
class Scanner {
public:
    // Bytes are viewed as unsigned, so that 0x80 and above can index the table and compare as 128
    // to 255 even where char is signed.
    Scanner(const char* begin, const char* end)
        : p_(reinterpret_cast<const unsigned char*>(begin)), begin_(p_), end_(reinterpret_cast<const unsigned char*>(end))
    {
    }

    // Spans are offsets from the first byte of the reply, end exclusive: [{"a":1}, {}] gives (1,
    // 8) and (10, 12), and a byte order mark makes them 3 higher. On false, spans may already hold
    // earlier elements, so the caller must drop them.
    bool list(std::vector<std::pair<qint64, qint64>>& spans)
    {
        // A leading byte order mark is skipped; a broken one is an error.
        if (p_ < end_ && *p_ == 0xEF) {
            if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF)
                return false;
            p_ += 3;
        }
        skipSpace();
        if (!take('['))
            return false;
        skipSpace();
        // An empty array is valid and leaves no spans. The ']' of [{},] instead meets the '{' test
        // in the loop and is refused.
        if (!take(']')) {
            for (;;) {
                skipSpace();
                if (p_ == end_ || *p_ != '{')
                    return false;  // not an object (or not JSON at all)
                const qint64 begin = p_ - begin_;
                if (!value())
                    return false;
                spans.emplace_back(begin, p_ - begin_);
                skipSpace();
                if (take(']'))
                    break;
                if (!take(','))
                    return false;
            }
        }
        skipSpace();
        // The reader takes a NUL byte for the end of the text, as it does for C strings.
        return p_ == end_ || *p_ == '\0';
    }

private:
    bool take(unsigned char c)
    {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // One value with everything inside it.
    bool value()
    {
        // stack_ holds the opening byte of every container still open. For {"a":[1,2]} it grows to
        // "{[", ']' cuts it to "{", and '}' empties it, which ends the value with p_ just behind
        // it.
        stack_.clear();
        for (;;) {
            skipSpace();
            if (p_ == end_)
                return false;
            switch (*p_) {
            case '{':
                ++p_;
                skipSpace();
                // An empty object is already a complete value, so break leads to the closing loop;
                // after a first key, continue fetches the value that belongs to it.
                if (take('}'))
                    break;
                stack_.push_back('{');
                if (!key())
                    return false;
                continue;
            case '[':
                ++p_;
                skipSpace();
                if (take(']'))
                    break;
                stack_.push_back('[');
                continue;
            case '"':
                if (!string())
                    return false;
                break;
            case 't':
                if (!literal("true", 4))
                    return false;
                break;
            case 'f':
                if (!literal("false", 5))
                    return false;
                break;
            case 'n':
                if (!literal("null", 4))
                    return false;
                break;
            default:
                if (!number())
                    return false;
                break;
            }
            // A value is complete: close the containers it completes.
            for (;;) {
                if (stack_.empty())
                    return true;
                skipSpace();
                if (p_ == end_)
                    return false;
                const unsigned char c = *p_++;
                // After a comma an object needs a key, an array goes straight on to a value.
                // {"a":1,} fails in key() and [1,] in number(), as no value starts with ']'.
                if (c == ',') {
                    if (stack_.back() == '{' && !key())
                        return false;
                    break;
                }
                // The closing byte must match the innermost open container, so {"a":[1} is refused
                // at the '}'.
                if (c != (stack_.back() == '{' ? '}' : ']'))
                    return false;
                stack_.pop_back();
            }
        }
    }

    bool key()
    {
        skipSpace();
        if (p_ == end_ || *p_ != '"' || !string())
            return false;
        skipSpace();
        return take(':');
    }

    // The length test keeps memcmp inside the reply. What follows the word is not looked at here:
    // the x of "truex" is refused by the closing loop in value().
    bool literal(const char* word, int length)
    {
        if (end_ - p_ < length || std::memcmp(p_, word, size_t(length)) != 0)
            return false;
        p_ += length;
        return true;
    }

    // Expects p_ on the opening quote and leaves it behind the closing one. Plain runs are skipped
    // by table, and only the byte that ends a run is examined.
    bool string()
    {
        ++p_;  // the opening quote
        for (;;) {
            while (p_ < end_ && plainTable.plain[*p_])
                ++p_;
            if (p_ == end_)
                return false;
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape())
                    return false;
            } else if (c < 0x20) {
                return false;
            } else if (!utf8()) {
                return false;
            }
        }
    }

    // Four hex digits after "\u"; -1 when they are not.
    int codeUnit()
    {
        if (end_ - p_ < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        p_ += 4;
        return unit;
    }

    bool escape()
    {
        ++p_;  // the backslash
        if (p_ == end_)
            return false;
        switch (*p_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u': {
            const int unit = codeUnit();
            if (unit < 0)
                return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;  // a low surrogate alone
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                    return false;
                p_ += 2;
                const int low = codeUnit();
                // A malformed second escape makes low -1, which fails this range test too.
                return low >= 0xDC00 && low <= 0xDFFF;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // One multi-byte UTF-8 sequence, as RFC 3629 allows it (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    bool utf8()
    {
        const unsigned char lead = *p_;
        // These bounds apply to the second byte only. ED A0 80 would spell the surrogate U+D800
        // and is refused because A0 is above 9F, while E2 82 AC passes.
        unsigned char low = 0x80, high = 0xBF;
        int tail;
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The sequence takes tail + 1 bytes, so that many must be left before any after the lead
        // is read.
        if (end_ - p_ <= tail)
            return false;
        if (p_[1] < low || p_[1] > high)
            return false;
        for (int i = 2; i <= tail; ++i)
            if (p_[i] < 0x80 || p_[i] > 0xBF)
                return false;
        p_ += tail + 1;
        return true;
    }

    // Takes the longest number at p_ and leaves the rest to the caller. No digit is taken after a
    // leading 0, so in 01 the 1 remains and is refused as neither comma nor closing bracket.
    bool number()
    {
        const unsigned char* start = p_;
        take('-');
        if (p_ == end_ || !isDigit(*p_))
            return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        bool exponent = false;
        if (take('.')) {
            if (p_ == end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            exponent = true;
            ++p_;
            if (!take('+'))
                take('-');
            if (p_ == end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        // A number too large for a double is an error; only an exponent or very many digits
        // can make one.
        if (exponent || p_ - start > 300) {
            // Without an exponent, 300 characters stay below 1e300, inside a double's range, so
            // ordinary numbers skip this conversion. The copy gives strtod a terminating NUL to
            // stop at. 1e400 becomes infinity and is refused; 1e-400 comes out finite and passes.
            const std::string text(reinterpret_cast<const char*>(start), size_t(p_ - start));
            if (!std::isfinite(cLocaleStrtod(text.c_str())))
                return false;
        }
        return true;
    }

    const unsigned char* p_;
    const unsigned char* begin_;
    const unsigned char* end_;
    std::string stack_;
};

// Too deep for the builder's recursion; the element is handed to the general reader instead.
struct TooDeep {};

// Builds one element that the scanner has accepted, so it checks nothing. The values are the
// ones the JSON reader gives: non-negative integers unsigned, negative ones signed, integers
// that fit neither and every number with a fraction or exponent real; a repeated key keeps its
// first place and takes the last value.
class Builder {
public:
    // No end pointer is needed: begin is at a '{' whose matching '}' Scanner has found, and
    // building stops right behind that.
    explicit Builder(const char* begin) : p_(begin) {}

    // depth counts the containers already open around this value; the list passes 0, so the
    // element itself is level 1.
    Json value(int depth)
    {
        skipSpace();
        switch (*p_) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return Json(string());
        case 't':
            p_ += 4;
            return Json(true);
        case 'f':
            p_ += 5;
            return Json(false);
        case 'n':
            p_ += 4;
            return Json(nullptr);
        default:
            return number();
        }
    }

private:
    // Level 200 is still built and level 201 throws. Each level costs real call stack, so raising
    // this raises what a deeply nested reply can use up.
    static constexpr int maxDepth = 200;
    static constexpr size_t indexAfter = 24;

    void skipSpace()
    {
        while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')
            ++p_;
    }

    Json object(int depth)
    {
        if (depth > maxDepth)
            throw TooDeep{};
        ++p_;  // {
        // Nested objects share members_ as a stack, and this one owns the places from first on. An
        // inner object cuts members_ back before it returns, so its end is again the end of this
        // object.
        const size_t first = members_.size();
        std::unordered_map<std::string, size_t> places;  // key → place in members_, for long objects
        skipSpace();
        if (*p_ != '}') {
            for (;;) {
                skipSpace();
                std::string key = string();
                skipSpace();
                ++p_;  // :
                // This call may reallocate members_, so no reference to an entry may be held
                // across it; places are plain numbers and stay valid.
                Json member = value(depth);
                // Objects of a few dozen keys are searched; a longer one gets an index, so that
                // an object of many thousand keys costs time in proportion to its length.
                size_t at = first;
                if (places.empty()) {
                    while (at < members_.size() && members_[at].first != key)
                        ++at;
                } else if (const auto it = places.find(key); it != places.end()) {
                    at = it->second;
                } else {
                    at = members_.size();
                }
                if (at < members_.size()) {
                    // {"a":1,"b":2,"a":3} becomes a = 3, b = 2.
                    members_[at].second = std::move(member);
                } else {
                    // Once begun, the index must list every key of the object, or a later repeat
                    // would be appended as a second member. The key is copied here before the next
                    // step moves it away.
                    if (!places.empty())
                        places.emplace(key, at);
                    members_.emplace_back(std::move(key), std::move(member));
                    if (places.empty() && members_.size() - first > indexAfter)
                        for (size_t i = first; i < members_.size(); ++i)
                            places.emplace(members_[i].first, i);
                }
                skipSpace();
                if (*p_++ == '}')
                    break;
            }
        } else {
            ++p_;
        }
        // Only now is the number of distinct keys known, so the storage is reserved once at its
        // exact size. Repeats are gone, so members can be appended without a lookup.
        Json result(Json::value_t::object);
        auto& fields = result.get_ref<Json::object_t&>();
        fields.reserve(members_.size() - first);
        for (size_t i = first; i < members_.size(); ++i)
            fields.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
        members_.resize(first);
        return result;
    }

    // Elements go straight into the result, since none has to be looked up. The byte after each
    // one can only be ',' or ']', so anything but ']' means another element.
    Json array(int depth)
    {
        if (depth > maxDepth)
            throw TooDeep{};
        ++p_;  // [
        Json result(Json::value_t::array);
        auto& items = result.get_ref<Json::array_t&>();
        skipSpace();
        if (*p_ != ']') {
            for (;;) {
                items.push_back(value(depth));
                skipSpace();
                if (*p_++ == ']')
                    break;
            }
        } else {
            ++p_;
        }
        return result;
    }

    int codeUnit()
    {
        int unit = 0;
        for (int i = 0; i < 4; ++i)
            unit = unit * 16 + hexValue(static_cast<unsigned char>(p_[i]));
        p_ += 4;
        return unit;
    }

    // Trailing bytes carry six bits each and the lead byte the rest: U+20AC splits into 2, 02 and
    // 2C and becomes E2 82 AC.
    static void appendUtf8(std::string& out, int code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    std::string string()
    {
        ++p_;  // the opening quote
        const char* run = p_;
        while (*p_ != '"' && *p_ != '\\')
            ++p_;
        std::string out(run, size_t(p_ - run));
        while (*p_ != '"') {
            ++p_;  // the backslash
            switch (*p_++) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                int code = codeUnit();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    p_ += 2;  // the "\u" of the low half
                    code = 0x10000 + ((code - 0xD800) << 10) + (codeUnit() - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:  // '"', '\\' or '/'
                out += p_[-1];
                break;
            }
            run = p_;
            while (*p_ != '"' && *p_ != '\\')
                ++p_;
            out.append(run, size_t(p_ - run));
        }
        ++p_;  // the closing quote
        return out;
    }

    // Finds the extent of the number first, then tries the integer types and falls back on a
    // double: 5 is unsigned, -5 signed, 5.0 real.
    Json number()
    {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative)
            ++p_;
        const char* digits = p_;
        while (isDigit(static_cast<unsigned char>(*p_)))
            ++p_;
        bool real = false;
        if (*p_ == '.') {
            real = true;
            ++p_;
            while (isDigit(static_cast<unsigned char>(*p_)))
                ++p_;
        }
        if (*p_ == 'e' || *p_ == 'E') {
            real = true;
            ++p_;
            if (*p_ == '+' || *p_ == '-')
                ++p_;
            while (isDigit(static_cast<unsigned char>(*p_)))
                ++p_;
        }
        if (!real) {
            std::uint64_t magnitude = 0;
            // UINT64_MAX, 18446744073709551615, has 20 digits, so longer numbers cannot fit. At 20
            // digits the loop decides: after 1844674407370955161 a final 5 is taken, while a final
            // 6 would overflow and makes the number real.
            bool fits = p_ - digits <= 20;
            for (const char* d = digits; fits && d < p_; ++d) {
                const std::uint64_t digit = std::uint64_t(*d - '0');
                if (magnitude > (UINT64_MAX - digit) / 10)
                    fits = false;
                else
                    magnitude = magnitude * 10 + digit;
            }
            if (fits && !negative)
                return Json(Json::number_unsigned_t(magnitude));
            // INT64_MIN has no positive counterpart, so 1 comes off before the cast and again
            // after the negation: 2^63 becomes -(2^63 - 1) - 1. For -0 the subtraction wraps, the
            // cast gives -1, and the result is 0.
            if (fits && magnitude <= std::uint64_t(INT64_MAX) + 1)
                return Json(Json::number_integer_t(-static_cast<std::int64_t>(magnitude - 1) - 1));
        }
        // from_chars ignores the locale and needs no terminated copy. For 1e-400 it reports an
        // error and stores nothing, hence the second conversion; Scanner has already refused
        // overflow.
        double result = 0;
        const auto [end, error] = std::from_chars(start, p_, result);
        if (error != std::errc() || end != p_)
            result = cLocaleStrtod(std::string(start, p_).c_str());  // underflow: what strtod gives
        return Json(result);
    }

    const char* p_;
    std::vector<std::pair<std::string, Json>> members_;  // of the objects being built, innermost last
};

// Builds a document as the JSON reader's own builder does, but with no recursion and with an
// index of the keys of every long object: a repeated key keeps its first place and takes the
// last value, found without searching a long object from its start.
class IndexedDocument final : public nlohmann::json_sax<Json> {
public:
    // Moves the root out, so it yields the document once, after a successful parse.
    Json take() { return std::move(root_); }

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool value) override { return put(Json(value)); }
    bool number_integer(number_integer_t value) override { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
    bool string(string_t& value) override { return put(Json(std::move(value))); }
    // The interface demands this, but JSON text has no binary values.
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override
    {
        frames_.emplace_back(Json::value_t::object);
        return true;
    }
    bool key(string_t& key) override
    {
        // The key waits in its frame until its value is complete. In {"a":{"b":1}} "a" stays in
        // the outer frame while the inner object is filled, and put() uses it when that object
        // closes.
        frames_.back().key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        frames_.emplace_back(Json::value_t::array);
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    static constexpr size_t indexAfter = 24;

    // One container still open. Frames live in a vector, so nesting here costs heap memory and not
    // call stack.
    struct Frame {
        explicit Frame(Json::value_t type) : value(type) {}
        Json value;
        std::string key;
        std::unordered_map<std::string, size_t> places;  // for long objects only
    };

    // Hands a finished value to the innermost open container, or makes it the document when none
    // is open.
    bool put(Json value)
    {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.value.is_array()) {
            frame.value.get_ref<Json::array_t&>().push_back(std::move(value));
            return true;
        }
        // The cast reaches the underlying sequence, where [i] means a position and not a key.
        auto& fields = static_cast<Json::object_t::Container&>(frame.value.get_ref<Json::object_t&>());
        size_t at = fields.size();
        if (frame.places.empty()) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i].first == frame.key) {
                    at = i;
                    break;
                }
        } else if (const auto it = frame.places.find(frame.key); it != frame.places.end()) {
            at = it->second;
        }
        if (at < fields.size()) {
            fields[at].second = std::move(value);
            return true;
        }
        // Here at equals fields.size(), the place the new member is about to take.
        if (!frame.places.empty())
            frame.places.emplace(frame.key, at);
        fields.emplace_back(std::move(frame.key), std::move(value));
        // Runs when the 25th distinct key has gone in; later new keys are entered one by one
        // above.
        if (frame.places.empty() && fields.size() > indexAfter)
            for (size_t i = 0; i < fields.size(); ++i)
                frame.places.emplace(fields[i].first, i);
        return true;
    }

    bool close()
    {
        // The frame must be gone before put() runs, so that the parent is the innermost container
        // and receives the value.
        Json value = std::move(frames_.back().value);
        frames_.pop_back();
        return put(std::move(value));
    }

    std::vector<Frame> frames_;
    Json root_;
};

std::optional<Json> decodeIndexed(const char* begin, const char* end)
{
    IndexedDocument document;
    // Further text after the value, such as a second value, also fails the parse. On failure the
    // half-built containers go away with the document.
    if (!Json::sax_parse(begin, end, &document))
        return std::nullopt;
    return document.take();
}

}  // namespace

// Any kind of JSON value is accepted, a bare number included, so a caller that needs an object or
// array must check. An empty reply gives nullopt.
std::optional<Json> decodeReply(const QByteArray& reply)
{
    return decodeIndexed(reply.constData(), reply.constData() + reply.size());
}

XtreamList XtreamList::index(QByteArray reply)
{
    XtreamList list;
    // The reply is stored before it is scanned. Spans are offsets and not pointers, so they hold
    // when the list is moved or copied.
    list.reply_ = std::move(reply);
    Scanner scanner(list.reply_.constData(), list.reply_.constData() + list.reply_.size());
    if (!scanner.list(list.spans_))
        throw IptvException(QStringLiteral("invalid_provider_response"));
    // The number of elements was not known beforehand; this asks for the spare room back, as no
    // span is added later.
    list.spans_.shrink_to_fit();
    return list;
}

Json XtreamList::object(qsizetype i) const
{
    // A negative i turns into a huge size_t, so at() throws std::out_of_range for it just as for i
    // >= size().
    const auto& [begin, end] = spans_.at(size_t(i));
    const char* base = reply_.constData();
    try {
        return Builder(base + begin).value(0);
    } catch (const TooDeep&) {
        // Starts again from the element's first byte, as the partial result was lost with the
        // exception. Scanner has accepted these bytes, so a value is expected here.
        return *decodeIndexed(base + begin, base + end);
    }
}

}  // namespace nuvaro
