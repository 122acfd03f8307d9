#pragma once
// Time stamps of XMLTV read straight from UTF-8 attribute values (the reader's fast path).

#include <QtGlobal>

#include <optional>

namespace nuvaro::xmltv {

// parseXmltvDate over UTF-8 bytes.
std::optional<qint64> parseXmltvDateUtf8(const char* data, qsizetype size);

}  // namespace nuvaro::xmltv
