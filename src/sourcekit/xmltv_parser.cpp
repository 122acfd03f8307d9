#include "sourcekit/xmltv_parser.h"

#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_date.h"
#include "sourcekit/xmltv_unpack.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace nuvaro {

namespace {

const QString kInvalid = QStringLiteral("invalid_xmltv");
const QString kFieldLimit = QStringLiteral("xml_field_limit");
const QString kDoctype = QStringLiteral("xml_doctype_rejected");

// Words below are read from memory with the first byte lowest.
static_assert(std::endian::native == std::endian::little);

// Bytes of a word that continue a UTF-8 sequence (10xxxxxx), less those that start a four-byte
// sequence (11110xxx), which stand for two UTF-16 code units.
inline int extraBytes(quint64 word)
{
    constexpr quint64 high = 0x8080808080808080ULL;
    if (!(word & high))
        return 0;
    const quint64 continuation = word & ~(word << 1) & high;
    const quint64 fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & high;
    return std::popcount(continuation) - std::popcount(fourByteLead);
}

// Characters of UTF-8 text as UTF-16 code units: every byte that does not continue a sequence
// starts a character, and a four-byte sequence counts two.
inline qint64 textLength(const unsigned char* p, qsizetype n)
{
    qint64 extra = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        extra += extraBytes(word);
    }
    if (i < n && n >= 8) {
        // The last eight bytes, less those already counted (the first of them are the lowest).
        quint64 word;
        std::memcpy(&word, p + n - 8, 8);
        extra += extraBytes(word >> (8 * (8 - (n - i))));
    } else if (i < n) {
        unsigned char any = 0;  // short texts are mostly ASCII
        for (qsizetype j = i; j < n; ++j)
            any |= p[j];
        if (any & 0x80) {
            for (; i < n; ++i)
                extra += ((p[i] & 0xC0) == 0x80) - (p[i] >= 0xF0);
        }
    }
    return n - extra;
}

// Strict UTF-8, whatever the document declares: overlong forms, surrogates and code points
// past U+10FFFF are malformed. Sequences may be split across chunks.
class Utf8Validator {
public:
    // The index of the first byte that cannot continue well-formed UTF-8, or n.
    qsizetype validate(const unsigned char* p, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n) {
            if (need_ > 0) {
                const unsigned char b = p[i];
                if (b < lo_ || b > hi_)
                    return i;
                lo_ = 0x80;
                hi_ = 0xBF;
                --need_;
                ++i;
                continue;
            }
            while (i + 8 <= n) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
            const unsigned char b = p[i];
            if (b < 0x80) {
                ++i;
                continue;
            }
            if (b >= 0xC2 && b <= 0xDF)
                expect(1, 0x80, 0xBF);
            else if (b == 0xE0)
                expect(2, 0xA0, 0xBF);
            else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
                expect(2, 0x80, 0xBF);
            else if (b == 0xED)
                expect(2, 0x80, 0x9F);
            else if (b == 0xF0)
                expect(3, 0x90, 0xBF);
            else if (b >= 0xF1 && b <= 0xF3)
                expect(3, 0x80, 0xBF);
            else if (b == 0xF4)
                expect(3, 0x80, 0x8F);
            else
                return i;
            ++i;
        }
        return n;
    }
    bool complete() const { return need_ == 0; }

private:
    void expect(int need, unsigned char lo, unsigned char hi)
    {
        need_ = need;
        lo_ = lo;
        hi_ = hi;
    }
    int need_ = 0;
    unsigned char lo_ = 0x80;
    unsigned char hi_ = 0xBF;
};

// Bounds every piece of markup (a tag with its attributes, a comment, a processing instruction,
// a CDATA section, a declaration) to the field limit, so that one huge token fails quickly
// instead of being gathered by the XML reader. Text between markup is left to the text-run guard.
//
// It also bounds the attributes of one tag (by their '=' outside quotes): the XML reader checks
// each attribute against all earlier ones of its tag, so a tag of a hundred thousand attributes
// would take seconds. A tag over the bound fails the parse with the field limit, like a huge token.
class TokenGuard {
public:
    TokenGuard(qint64 limit, int attributeLimit) : limit_(limit), attributeLimit_(attributeLimit) {}

    // The index before which the bytes may go to the reader: n, or a position inside the token
    // that passed the limit.
    qsizetype scan(const unsigned char* p, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n) {
            const qsizetype from = i;
            switch (state_) {
            case State::text: {
                const void* lt = std::memchr(p + i, '<', size_t(n - i));
                if (!lt)
                    return n;
                i = static_cast<const unsigned char*>(lt) - p + 1;
                state_ = State::open;
                opening_.clear();
                length_ = 1;
                continue;
            }
            case State::open:
                if (open(p[i]))
                    ++i;
                break;
            case State::tag:
            case State::declaration:
                while (i < n) {
                    if (quote_) {
                        const void* close = std::memchr(p + i, quote_, size_t(n - i));
                        if (!close) {
                            i = n;
                            break;
                        }
                        i = static_cast<const unsigned char*>(close) - p + 1;
                        quote_ = 0;
                        continue;
                    }
                    if (state_ == State::tag) {
                        i = nextInTag(p, i, n);
                        if (i == n)
                            break;
                    }
                    const unsigned char b = p[i++];
                    if (b == '"' || b == '\'') {
                        quote_ = b;
                    } else if (b == '>' && brackets_ == 0) {
                        state_ = State::text;
                        break;
                    } else if (state_ == State::declaration && (b == '[' || b == ']')) {
                        brackets_ = b == '[' ? brackets_ + 1 : qMax(0, brackets_ - 1);
                    } else if (b == '=' && state_ == State::tag && ++attributes_ > attributeLimit_) {
                        return i - 1;  // the tag's end never reaches the reader
                    }
                }
                break;
            case State::comment:
            case State::cdata: {
                const unsigned char mark = state_ == State::comment ? '-' : ']';
                while (i < n) {
                    const unsigned char b = p[i++];
                    if (b == '>' && tail_ >= 2) {
                        state_ = State::text;
                        break;
                    }
                    tail_ = b == mark ? qMin(tail_ + 1, 2) : 0;
                }
                break;
            }
            case State::pi:
                while (i < n) {
                    const unsigned char b = p[i++];
                    if (b == '>' && tail_) {
                        state_ = State::text;
                        break;
                    }
                    tail_ = b == '?';
                }
                break;
            }
            length_ += textLength(p + from, i - from);
            if (length_ > limit_)
                return from;  // the token's end never reaches the reader
        }
        return n;
    }

private:
    enum class State { text, open, tag, comment, pi, cdata, declaration };

    // The index of the first quote, '>' or '=' at or after `i` in a tag, or n: eight bytes at a time.
    static qsizetype nextInTag(const unsigned char* p, qsizetype i, qsizetype n)
    {
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 high = 0x8080808080808080ULL;
        auto has = [](quint64 word, unsigned char c) {
            const quint64 x = word ^ (ones * c);
            return (x - ones) & ~x & high;  // the high bit of each byte equal to c (and maybe above the first)
        };
        for (; i + 8 <= n; i += 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            const quint64 found = has(word, '"') | has(word, '\'') | has(word, '>') | has(word, '=');
            if (found)
                return i + std::countr_zero(found) / 8;
        }
        for (; i < n; ++i) {
            const unsigned char b = p[i];
            if (b == '"' || b == '\'' || b == '>' || b == '=')
                return i;
        }
        return n;
    }

    // Decides the kind of markup after '<'. Returns false when the byte belongs to the token's
    // body and must be looked at again in the new state.
    bool open(unsigned char b)
    {
        if (opening_.empty()) {
            if (b == '?') {
                enter(State::pi);
                return true;
            }
            if (b == '!') {
                opening_.push_back('!');
                return true;
            }
            enter(State::tag);
            return false;
        }
        static const std::string comment = "!--";
        static const std::string cdata = "![CDATA[";
        opening_.push_back(char(b));
        if (opening_ == comment) {
            enter(State::comment);
            return true;
        }
        if (opening_ == cdata) {
            enter(State::cdata);
            return true;
        }
        if (comment.compare(0, opening_.size(), opening_) == 0 || cdata.compare(0, opening_.size(), opening_) == 0)
            return true;
        opening_.pop_back();
        enter(State::declaration);
        return false;
    }

    void enter(State state)
    {
        state_ = state;
        quote_ = 0;
        tail_ = 0;
        brackets_ = 0;
        attributes_ = 0;
    }

    qint64 limit_;
    int attributeLimit_;
    State state_ = State::text;
    std::string opening_;
    qint64 length_ = 0;
    unsigned char quote_ = 0;
    int tail_ = 0;
    int brackets_ = 0;
    int attributes_ = 0;
};

// The names of the unknown children met in one record, (prefix, local name) as interned by the
// reader. A record has a handful; a hostile one may have hundreds of thousands, so past a short
// list the names go into a hash set.
class SeenNames {
public:
    // Remembers the name; false when it was already there.
    bool insert(const xmlChar* prefix, const xmlChar* localName)
    {
        const Key key(prefix, localName);
        if (many_.empty()) {
            if (std::find(few_.begin(), few_.end(), key) != few_.end())
                return false;
            if (few_.size() < kFew) {
                few_.push_back(key);
                return true;
            }
            many_.insert(few_.begin(), few_.end());
        }
        return many_.insert(key).second;
    }

    void clear()
    {
        few_.clear();
        if (!many_.empty())
            many_ = {};  // a big table is dropped, not wiped bucket by bucket for every later record
    }

private:
    using Key = std::pair<const xmlChar*, const xmlChar*>;
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept
        {
            return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
        }
    };
    static constexpr size_t kFew = 16;
    std::vector<Key> few_;
    std::unordered_set<Key, KeyHash> many_;
};

// libxml2 hands '&' inside attribute values over as "&#38;" when entities are not substituted;
// every '&' of the value starts such a reference.
void assignAttribute(std::string& value, const xmlChar* begin, const xmlChar* end)
{
    const char* b = reinterpret_cast<const char*>(begin);
    const char* e = reinterpret_cast<const char*>(end);
    if (!std::memchr(b, '&', size_t(e - b))) {
        value.assign(b, e);
        return;
    }
    value.clear();
    while (b < e) {
        if (*b == '&' && e - b >= 5 && std::memcmp(b, "&#38;", 5) == 0) {
            value.push_back('&');
            b += 5;
        } else {
            value.push_back(*b++);
        }
    }
}

bool isTrimSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QString trimmedText(const std::string& utf8)
{
    // ASCII white space is cut from the bytes; other white space, when the text starts or ends
    // with a character outside ASCII, from the decoded text.
    const char* from = utf8.data();
    const char* to = from + utf8.size();
    while (from < to && isAsciiSpace(*from))
        ++from;
    while (to > from && isAsciiSpace(to[-1]))
        --to;
    QString text = QString::fromUtf8(from, qsizetype(to - from));
    if (from == to || (uchar(*from) < 0x80 && uchar(to[-1]) < 0x80))
        return text;
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimSpace(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

// Names the reader looks for, interned in the parser's dictionary: libxml2 hands every element
// and attribute name over from that dictionary, so equal names are equal pointers.
struct Names {
    const xmlChar* programme;
    const xmlChar* channel;
    const xmlChar* title;
    const xmlChar* desc;
    const xmlChar* category;
    const xmlChar* displayName;
    const xmlChar* icon;
    const xmlChar* id;
    const xmlChar* start;
    const xmlChar* stop;
    const xmlChar* src;
    const xmlChar* tv;
    const xmlChar* xmltvDtd;

    explicit Names(xmlDictPtr dict)
    {
        auto intern = [dict](const char* name) { return xmlDictLookup(dict, reinterpret_cast<const xmlChar*>(name), -1); };
        programme = intern("programme");
        channel = intern("channel");
        title = intern("title");
        desc = intern("desc");
        category = intern("category");
        displayName = intern("display-name");
        icon = intern("icon");
        id = intern("id");
        start = intern("start");
        stop = intern("stop");
        src = intern("src");
        tv = intern("tv");
        xmltvDtd = intern("xmltv.dtd");
    }
};

bool sameText(const xmlChar* a, const xmlChar* b) { return a && b && std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0; }

// Stops a parse: from the caller's token, or from the stream's own cancel(). The unzip stage and
// the read-ahead thread listen to it.
struct ParseStop {
    explicit ParseStop(std::stop_token outer) : forward(std::move(outer), Forward{this}) {}
    ParseStop(const ParseStop&) = delete;
    ParseStop& operator=(const ParseStop&) = delete;

    struct Forward {
        ParseStop* self;
        void operator()() const { self->source.request_stop(); }
    };
    std::stop_source source;
    std::stop_callback<Forward> forward;  // after `source`, which it uses
};

// Reads ahead on a thread of its own: pulls the bytes, checks them as UTF-8 and bounds their
// markup, so that the XML reader's thread only parses. At most a few chunks wait; the thread owns
// the input and cancels it when it ends, whatever ends it.
class CheckedBytes {
public:
    struct Piece {
        QByteArray bytes;            // to be parsed
        std::exception_ptr failure;  // after the bytes: how the input failed
        bool end = false;            // after the bytes: the input ended well
        bool stopped = false;        // nothing: the parse was stopped
    };

    CheckedBytes(std::unique_ptr<ByteSource> input, qint64 fieldLimit, std::stop_token stop)
        : stop_(stop),
          thread_([this, input = std::move(input), fieldLimit, stop]() mutable { run(std::move(input), fieldLimit, stop); })
    {
    }
    ~CheckedBytes() { thread_.join(); }  // the owner has stopped the parse or read to the end

    // The next piece, in order; waits for it.
    Piece next()
    {
        std::stop_callback wake(stop_, [this] {
            { std::lock_guard lock(mutex_); }
            cv_.notify_all();
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !pieces_.empty() || stop_.stop_requested(); });
        if (pieces_.empty())
            return Piece{{}, {}, false, true};
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        cv_.notify_all();
        return piece;
    }

private:
    static constexpr size_t kAhead = 4;

    void run(std::unique_ptr<ByteSource> input, qint64 fieldLimit, std::stop_token stop)
    {
        Utf8Validator utf8;
        TokenGuard guard(fieldLimit, XmltvParser::kAttributeLimit);
        try {
            while (!stop.stop_requested()) {
                std::optional<QByteArray> chunk = input->next();
                if (!chunk) {
                    if (utf8.complete())
                        push(Piece{{}, {}, true});
                    else
                        push(Piece{{}, std::make_exception_ptr(IptvException(kInvalid))});
                    break;
                }
                const auto* p = reinterpret_cast<const unsigned char*>(chunk->constData());
                const qsizetype n = chunk->size();
                const qsizetype valid = utf8.validate(p, n);
                const qsizetype bounded = guard.scan(p, valid);
                if (bounded < n) {
                    // The bytes before the fault are still parsed, so the events they hold come first.
                    chunk->truncate(bounded);
                    const QString& code = bounded < valid ? kFieldLimit : kInvalid;
                    push(Piece{std::move(*chunk), std::make_exception_ptr(IptvException(code))});
                    break;
                }
                if (!push(Piece{std::move(*chunk), {}}))
                    break;
            }
        } catch (const IptvException&) {
            push(Piece{{}, std::current_exception()});
        } catch (...) {
            push(Piece{{}, std::make_exception_ptr(IptvException(kInvalid))});
        }
        input->cancel();
        input.reset();
    }

    // Waits while the reader is kAhead pieces behind; false when the parse was stopped instead.
    bool push(Piece piece)
    {
        std::stop_callback wake(stop_, [this] {
            { std::lock_guard lock(mutex_); }
            cv_.notify_all();
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return pieces_.size() < kAhead || stop_.stop_requested(); });
        if (stop_.stop_requested())
            return false;
        pieces_.push_back(std::move(piece));
        cv_.notify_all();
        return true;
    }

    std::stop_token stop_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Piece> pieces_;
    std::thread thread_;  // last: it starts once the members above exist
};

class XmltvReader final : public PullSource<XmltvEvent> {
public:
    XmltvReader(std::unique_ptr<ByteSource> input, qint64 fieldLimit, std::unique_ptr<ParseStop> stop)
        : input_(std::move(input)), fieldLimit_(fieldLimit), parseStop_(std::move(stop)), stopToken_(parseStop_->source.get_token())
    {
    }
    ~XmltvReader() override { shutDown(); }

    std::optional<XmltvEvent> next() override
    {
        for (;;) {
            if (!pending_.empty()) {
                std::optional<XmltvEvent> event(std::in_place, std::move(pending_.front()));
                pending_.pop_front();
                return event;
            }
            if (failure_)
                std::rethrow_exception(failure_);
            if (finished_)
                return std::nullopt;
            if (stopToken_.stop_requested()) {
                cancel();
                return std::nullopt;
            }
            step();
        }
    }

    void cancel() override
    {
        pending_.clear();
        finished_ = true;
        shutDown();
    }

private:
    enum class Record { none, channel, programme };
    enum Slot { title, desc, category, displayName, icon, slotCount, other = slotCount, noField };

    struct Field {
        bool present = false;
        std::string text;
        qint64 length = 0;
        void reset()  // keeps the text's buffer for the next record
        {
            present = false;
            text.clear();
            length = 0;
        }
    };

    void step()
    {
        try {
            if (!context_)
                start();
            CheckedBytes::Piece piece = ahead_->next();
            if (piece.stopped)
                return;  // next() sees the stop
            feed(piece.bytes.constData(), piece.bytes.size(), false);
            if (piece.failure)
                failWith(piece.failure);
            else if (piece.end)
                finish();
        } catch (const IptvException&) {
            failWith(std::current_exception());
        } catch (...) {
            failWith(std::make_exception_ptr(IptvException(kInvalid)));
        }
    }

    void start()
    {
        static xmlSAXHandler handler = [] {
            xmlSAXHandler h;
            std::memset(&h, 0, sizeof h);
            h.initialized = XML_SAX2_MAGIC;
            h.startElementNs = &XmltvReader::onStart;
            h.endElementNs = &XmltvReader::onEnd;
            h.characters = &XmltvReader::onText;
            h.ignorableWhitespace = &XmltvReader::onText;
            h.cdataBlock = &XmltvReader::onCdata;
            h.comment = &XmltvReader::onComment;
            h.processingInstruction = &XmltvReader::onInstruction;
            h.internalSubset = &XmltvReader::onDoctype;
            h.entityDecl = &XmltvReader::onDeclaration;
            h.elementDecl = &XmltvReader::onElementDeclaration;
            h.attributeDecl = &XmltvReader::onAttributeDeclaration;
            h.notationDecl = &XmltvReader::onNotation;
            h.unparsedEntityDecl = &XmltvReader::onUnparsedEntity;
            h.serror = &XmltvReader::onError;
            return h;
        }();
        context_ = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
        if (!context_)
            throw IptvException(kInvalid);
        // No network, no DTD loading, no entity substitution; the declared encoding is not used
        // (the bytes are checked as UTF-8 before they get here).
        xmlCtxtUseOptions(context_, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
        // The reader keeps every distinct name in a table whose lookups slow down as it fills: a
        // few hundred thousand made-up element names would take seconds. Guides use a few dozen.
        xmlDictSetLimit(context_->dict, size_t(XmltvParser::kNameLimit));
        names_.emplace(context_->dict);
        ahead_.emplace(std::move(input_), fieldLimit_, stopToken_);
    }

    void feed(const char* p, qsizetype n, bool terminate)
    {
        constexpr qsizetype kPiece = 1 << 30;
        if (n == 0 && !terminate)
            return;
        do {
            const int piece = int(qMin(n, kPiece));
            xmlParseChunk(context_, p, piece, terminate && piece == n ? 1 : 0);
            if (failure_)
                return;
            if (!context_->wellFormed)
                throw IptvException(kInvalid);
            p += piece;
            n -= piece;
        } while (n > 0);
    }

    void finish()
    {
        feed(nullptr, 0, true);
        if (failure_)
            return;
        finished_ = true;
        shutDown();
    }

    void failWith(std::exception_ptr error)
    {
        if (!failure_)
            failure_ = std::move(error);
        shutDown();
    }

    // From inside a callback: remember the failure and stop the XML reader at once.
    void fail(const QString& code)
    {
        if (!failure_)
            failure_ = std::make_exception_ptr(IptvException(code));
        xmlStopParser(context_);
    }

    void shutDown()
    {
        if (context_) {
            xmlFreeParserCtxt(context_);
            context_ = nullptr;
        }
        if (ahead_) {
            // The thread ends at its next step and cancels the input; a thread that has read to
            // the end or failed has ended already.
            parseStop_->source.request_stop();
            ahead_.reset();
        }
        if (input_) {  // never read
            input_->cancel();
            input_.reset();
        }
    }

    // The text-run guard: consecutive text events add up, anything else starts again.
    void endRun() { run_ = 0; }

    void addText(const xmlChar* ch, int len, bool isText)
    {
        if (failure_)
            return;
        const qint64 length = textLength(ch, len);
        if (isText) {
            run_ += length;
            if (run_ > fieldLimit_) {
                fail(kFieldLimit);
                return;
            }
        } else {
            endRun();
        }
        if (current_ == noField || !collecting_)
            return;
        qint64& fieldLength = current_ == other ? otherLength_ : fields_[current_].length;
        fieldLength += length;
        if (fieldLength > fieldLimit_) {
            fail(kFieldLimit);
            return;
        }
        if (current_ != other)
            fields_[current_].text.append(reinterpret_cast<const char*>(ch), size_t(len));
    }

    void openRecord(Record kind, int nbAttributes, const xmlChar** attributes)
    {
        record_ = kind;
        recordDepth_ = depth_;
        for (Field& f : fields_)
            f.reset();
        otherSeen_.clear();
        current_ = noField;
        hasId_ = hasChannel_ = hasStart_ = hasStop_ = false;
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + i * 5;
            if (a[1])
                continue;  // prefixed: not one of ours
            if (kind == Record::channel && a[0] == names_->id) {
                assignAttribute(id_, a[3], a[4]);
                hasId_ = true;
            } else if (kind == Record::programme) {
                if (a[0] == names_->channel) {
                    assignAttribute(channel_, a[3], a[4]);
                    hasChannel_ = true;
                } else if (a[0] == names_->start) {
                    assignAttribute(start_, a[3], a[4]);
                    hasStart_ = true;
                } else if (a[0] == names_->stop) {
                    assignAttribute(stop_, a[3], a[4]);
                    hasStop_ = true;
                }
            }
        }
    }

    void openField(const xmlChar* localName, const xmlChar* prefix, int nbAttributes, const xmlChar** attributes)
    {
        Slot slot = other;
        if (!prefix) {
            if (localName == names_->title)
                slot = title;
            else if (localName == names_->desc)
                slot = desc;
            else if (localName == names_->category)
                slot = category;
            else if (localName == names_->displayName)
                slot = displayName;
            else if (localName == names_->icon)
                slot = icon;
        }
        current_ = slot;
        if (slot == icon) {
            // Each src is stored as the icon's text; text inside the element only counts once.
            Field& f = fields_[icon];
            collecting_ = !f.present;
            f.present = true;
            for (int i = 0; i < nbAttributes; ++i) {
                const xmlChar** a = attributes + i * 5;
                if (!a[1] && a[0] == names_->src) {
                    assignAttribute(f.text, a[3], a[4]);
                    f.length = textLength(reinterpret_cast<const unsigned char*>(f.text.data()), qsizetype(f.text.size()));
                }
            }
        } else if (slot == other) {
            // A repeated child keeps the text of its first occurrence; later ones add nothing.
            collecting_ = otherSeen_.insert(prefix, localName);
            if (collecting_)
                otherLength_ = 0;
        } else {
            Field& f = fields_[slot];
            collecting_ = !f.present;
            f.present = true;
        }
    }

    void closeRecord()
    {
        if (record_ == Record::channel) {
            if (hasId_ && !id_.empty()) {
                EpgChannel channel;
                channel.id = QString::fromUtf8(id_.data(), qsizetype(id_.size()));
                channel.name = fields_[displayName].present ? trimmedText(fields_[displayName].text) : channel.id;
                if (fields_[icon].present)
                    channel.icon = QString::fromUtf8(fields_[icon].text.data(), qsizetype(fields_[icon].text.size()));
                pending_.emplace_back(std::move(channel));
            }
        } else if (record_ == Record::programme) {
            // An absent attribute reads as empty text, which is no time stamp.
            if (!hasStart_)
                start_.clear();
            if (!hasStop_)
                stop_.clear();
            // A programme mostly starts when the one before it stopped, on the same channel.
            const std::optional<qint64> start = start_ == lastStopText_ ? lastStop_ : parseStamp(start_);
            const std::optional<qint64> stop = parseStamp(stop_);
            lastStopText_.swap(stop_);
            lastStop_ = stop;
            if (start.has_value() && stop.has_value() && start.value() < stop.value() && hasChannel_ && !channel_.empty()) {
                EpgProgramme programme;
                if (channel_ != lastChannelText_) {
                    lastChannel_ = QString::fromUtf8(channel_.data(), qsizetype(channel_.size()));
                    lastChannelText_ = channel_;
                }
                programme.channel = lastChannel_;
                programme.title = fields_[title].present ? trimmedText(fields_[title].text) : QString();
                programme.start = start.value();
                programme.stop = stop.value();
                if (fields_[desc].present)
                    programme.desc = trimmedText(fields_[desc].text);
                if (fields_[category].present)
                    programme.category = trimmedText(fields_[category].text);
                pending_.emplace_back(std::move(programme));
            }
        }
        record_ = Record::none;
        current_ = noField;
        for (Field& f : fields_)
            f.reset();
        otherSeen_.clear();
    }

    static std::optional<qint64> parseStamp(const std::string& text)
    {
        return xmltv::parseXmltvDateUtf8(text.data(), qsizetype(text.size()));
    }

    static XmltvReader* self(void* ctx) { return static_cast<XmltvReader*>(ctx); }

    static void onStart(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int,
                        const xmlChar**, int nbAttributes, int, const xmlChar** attributes)
    {
        XmltvReader* r = self(ctx);
        r->endRun();
        ++r->depth_;
        if (r->record_ == Record::none) {
            if (!prefix && localName == r->names_->programme)
                r->openRecord(Record::programme, nbAttributes, attributes);
            else if (!prefix && localName == r->names_->channel)
                r->openRecord(Record::channel, nbAttributes, attributes);
        } else if (r->depth_ == r->recordDepth_ + 1) {
            r->openField(localName, prefix, nbAttributes, attributes);
        }
    }

    static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        XmltvReader* r = self(ctx);
        r->endRun();
        if (r->record_ != Record::none) {
            if (r->depth_ == r->recordDepth_ + 1)
                r->current_ = noField;
            else if (r->depth_ == r->recordDepth_)
                r->closeRecord();
        }
        --r->depth_;
    }

    static void onText(void* ctx, const xmlChar* ch, int len) { self(ctx)->addText(ch, len, true); }
    static void onCdata(void* ctx, const xmlChar* ch, int len) { self(ctx)->addText(ch, len, false); }
    static void onComment(void* ctx, const xmlChar*) { self(ctx)->endRun(); }
    static void onInstruction(void* ctx, const xmlChar*, const xmlChar*) { self(ctx)->endRun(); }

    // A DOCTYPE passes only as <!DOCTYPE tv SYSTEM "xmltv.dtd"> (a public identifier may stand
    // before the system one) without an internal subset.
    static void onDoctype(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar* systemId)
    {
        XmltvReader* r = self(ctx);
        r->endRun();
        const xmlParserInputPtr input = r->context_->input;
        const bool internalSubset = input && input->cur && input->cur < input->end && *input->cur == '[';
        if (!sameText(name, r->names_->tv) || !sameText(systemId, r->names_->xmltvDtd) || internalSubset)
            r->fail(kDoctype);
    }
    // Declarations can only come from an internal subset, which the rule above already refuses.
    static void onDeclaration(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { self(ctx)->fail(kDoctype); }
    static void onElementDeclaration(void* ctx, const xmlChar*, int, xmlElementContentPtr) { self(ctx)->fail(kDoctype); }
    static void onAttributeDeclaration(void* ctx, const xmlChar*, const xmlChar*, int, int, const xmlChar*, xmlEnumerationPtr tree)
    {
        xmlFreeEnumeration(tree);
        self(ctx)->fail(kDoctype);
    }
    static void onNotation(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { self(ctx)->fail(kDoctype); }
    static void onUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) { self(ctx)->fail(kDoctype); }

    static void onError(void* ctx, xmlErrorPtr error)
    {
        if (error && error->level == XML_ERR_FATAL) {
            XmltvReader* r = self(ctx);
            if (!r->failure_)
                r->failure_ = std::make_exception_ptr(IptvException(kInvalid));
        }
    }

    std::unique_ptr<ByteSource> input_;  // until the read-ahead thread takes it
    qint64 fieldLimit_;
    std::unique_ptr<ParseStop> parseStop_;
    std::stop_token stopToken_;
    xmlParserCtxtPtr context_ = nullptr;
    std::optional<Names> names_;
    std::optional<CheckedBytes> ahead_;
    std::deque<XmltvEvent> pending_;
    std::exception_ptr failure_;
    bool finished_ = false;

    qint64 run_ = 0;
    int depth_ = 0;
    Record record_ = Record::none;
    int recordDepth_ = 0;
    bool hasId_ = false, hasChannel_ = false, hasStart_ = false, hasStop_ = false;
    std::string id_, channel_, start_, stop_;
    std::string lastStopText_;  // the stop attribute of the last programme and its value
    std::optional<qint64> lastStop_;
    std::string lastChannelText_;  // the channel attribute of the last programme yielded, decoded
    QString lastChannel_;
    Field fields_[slotCount];
    SeenNames otherSeen_;
    qint64 otherLength_ = 0;
    int current_ = noField;
    bool collecting_ = false;
};

}  // namespace

EpgChannel::EpgChannel() = default;
EpgChannel::EpgChannel(const EpgChannel&) = default;
EpgChannel::EpgChannel(EpgChannel&&) noexcept = default;
EpgChannel& EpgChannel::operator=(const EpgChannel&) = default;
EpgChannel& EpgChannel::operator=(EpgChannel&&) noexcept = default;
EpgChannel::~EpgChannel() = default;

EpgProgramme::EpgProgramme() = default;
EpgProgramme::EpgProgramme(const EpgProgramme&) = default;
EpgProgramme::EpgProgramme(EpgProgramme&&) noexcept = default;
EpgProgramme& EpgProgramme::operator=(const EpgProgramme&) = default;
EpgProgramme& EpgProgramme::operator=(EpgProgramme&&) noexcept = default;
EpgProgramme::~EpgProgramme() = default;

QString toString(XmltvCompression compression)
{
    switch (compression) {
    case XmltvCompression::none:
        return QStringLiteral("XmltvCompression.none");
    case XmltvCompression::gzip:
        return QStringLiteral("XmltvCompression.gzip");
    case XmltvCompression::zip:
        return QStringLiteral("XmltvCompression.zip");
    }
    return QString();
}

std::optional<XmltvCompression> xmltvCompressionFromIndex(int index)
{
    if (index < 0 || index > 2)
        return std::nullopt;
    return XmltvCompression(index);
}

const XmltvParser& XmltvParser::standard()
{
    static constexpr XmltvParser parser;
    return parser;
}

std::unique_ptr<PullSource<XmltvEvent>> XmltvParser::parse(std::unique_ptr<ByteSource> bytes, XmltvCompression compression,
                                                           std::stop_token stop) const
{
    auto parseStop = std::make_unique<ParseStop>(std::move(stop));
    std::unique_ptr<ByteSource> stream = xmltv::limitBytes(std::move(bytes), rawLimit_);
    switch (compression) {
    case XmltvCompression::none:
        break;
    case XmltvCompression::gzip:
        stream = xmltv::gunzipBytes(std::move(stream));
        break;
    case XmltvCompression::zip:
        stream = xmltv::unzipBytes(std::move(stream), unpackedLimit_, parseStop->source.get_token());
        break;
    }
    stream = xmltv::limitBytes(std::move(stream), unpackedLimit_);
    return std::make_unique<XmltvReader>(std::move(stream), fieldLimit_, std::move(parseStop));
}

}  // namespace nuvaro
