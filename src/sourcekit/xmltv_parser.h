#pragma once
// Reader of XMLTV programme guides: bytes in (plain, gzip or a zip holding one XML file), guide
// events out. Hostile input is bounded by three size limits, the DOCTYPE rule, the text-run
// guard, the markup-token guard (with at most kAttributeLimit attributes a tag) and a bound on
// the distinct names a document may use; every failure is an IptvException with one code.

#include "base/pull_source.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace nuvaro {

// One guide channel (the caller of the parser drops these today, but they are read whole).
struct EpgChannel {
    QString id;                   // as written, never empty
    QString name;                 // trimmed display-name, the id when there is none
    std::optional<QString> icon;  // src of the icon child; absent without an icon child

    // Out of line: GCC 12 misreads the inlined moves of optional texts inside a variant.
    EpgChannel();
    EpgChannel(const EpgChannel&);
    EpgChannel(EpgChannel&&) noexcept;
    EpgChannel& operator=(const EpgChannel&);
    EpgChannel& operator=(EpgChannel&&) noexcept;
    ~EpgChannel();

    QString toString() const { return QStringLiteral("EpgChannel([redacted])"); }
    bool operator==(const EpgChannel&) const = default;
};

// One guide programme. Times are milliseconds since the Unix epoch (UTC); stop > start.
struct EpgProgramme {
    QString channel;  // the guide channel id, as written, never empty
    QString title;    // trimmed, empty when the programme has none
    qint64 start = 0;
    qint64 stop = 0;
    std::optional<QString> desc;
    std::optional<QString> category;

    EpgProgramme();
    EpgProgramme(const EpgProgramme&);
    EpgProgramme(EpgProgramme&&) noexcept;
    EpgProgramme& operator=(const EpgProgramme&);
    EpgProgramme& operator=(EpgProgramme&&) noexcept;
    ~EpgProgramme();

    QString toString() const { return QStringLiteral("EpgProgramme([redacted])"); }
    bool operator==(const EpgProgramme&) const = default;
};

using XmltvEvent = std::variant<EpgChannel, EpgProgramme>;

// How the guide's bytes are packed. The numeric value is what crosses to the import worker.
enum class XmltvCompression { none = 0, gzip = 1, zip = 2 };

// "XmltvCompression.none" and so on.
QString toString(XmltvCompression compression);
// The member of the given index; nullopt for an index out of range.
std::optional<XmltvCompression> xmltvCompressionFromIndex(int index);

// An XMLTV time stamp ("YYYYMMDDhhmmss", optionally white space and "+hhmm"/"-hhmm", optionally
// trailing white space) as milliseconds since the epoch (UTC); nullopt when it is not one.
std::optional<qint64> parseXmltvDate(QStringView text);

class XmltvParser {
public:
    static constexpr qint64 kRawLimit = 536'870'912;         // bytes as received
    static constexpr qint64 kUnpackedLimit = 1'073'741'824;  // bytes of the XML document
    static constexpr qint64 kFieldLimit = 1'048'576;         // characters of a field, a text run or a markup token
    static constexpr int kAttributeLimit = 64;               // attributes of one tag, namespace declarations included
    static constexpr qint64 kNameLimit = 65'536;             // bytes of distinct names (elements, attributes, namespaces)

    constexpr XmltvParser(qint64 rawLimit = kRawLimit, qint64 unpackedLimit = kUnpackedLimit,
                          qint64 fieldLimit = kFieldLimit)
        : rawLimit_(rawLimit), unpackedLimit_(unpackedLimit), fieldLimit_(fieldLimit)
    {
    }

    // The one instance the program uses, with the limits above.
    static const XmltvParser& standard();

    qint64 rawLimit() const { return rawLimit_; }
    qint64 unpackedLimit() const { return unpackedLimit_; }
    qint64 fieldLimit() const { return fieldLimit_; }

    // A lazy stream of events in document order. Nothing is read before the first next().
    // next() throws IptvException on failure ("xml_size_limit", "xml_field_limit",
    // "zip_requires_one_xml", "xml_doctype_rejected", "invalid_xmltv"); the events before the
    // failure are delivered first. cancel() (or destroying the stream) stops reading, cancels the
    // input and removes any temporary files. A stop request through `stop` (from any thread)
    // acts as cancel() at the reader's next check, the zip extraction included. Once listened to,
    // the input is pulled on a thread of the stream's own, a few chunks ahead of the parsing.
    std::unique_ptr<PullSource<XmltvEvent>> parse(std::unique_ptr<ByteSource> bytes, XmltvCompression compression,
                                                  std::stop_token stop = {}) const;

private:
    qint64 rawLimit_;
    qint64 unpackedLimit_;
    qint64 fieldLimit_;
};

// Byte sources for the parser: a file read in chunks (a failure to open or read it is
// "invalid_xmltv" when pulled), and a buffer cut into chunks of the given size.
std::unique_ptr<ByteSource> xmltvFileBytes(const QString& path);
std::unique_ptr<ByteSource> xmltvMemoryBytes(QByteArray data, qsizetype chunkSize = 65536);

}  // namespace nuvaro
