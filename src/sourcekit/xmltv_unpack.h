#pragma once
// The byte stages in front of the XMLTV reader: the running size limit, the gzip decoder and the
// zip extraction. Internal to the parser; exposed for its tests.

#include "base/pull_source.h"

#include <memory>
#include <stop_token>

namespace nuvaro::xmltv {

// The same chunks, in order; fails with "xml_size_limit" as soon as the running total exceeds
// the maximum (exactly the maximum passes).
std::unique_ptr<ByteSource> limitBytes(std::unique_ptr<ByteSource> input, qint64 maximum);

// RFC 1952 gzip, concatenated members included. A damaged or truncated stream is "invalid_xmltv".
std::unique_ptr<ByteSource> gunzipBytes(std::unique_ptr<ByteSource> input);

// The bytes of the one regular ".xml" file of a zip archive, extracted through a private
// temporary folder that is removed when the stream ends, fails or is cancelled.
// A stop request ends the stream early (as cancel() does).
std::unique_ptr<ByteSource> unzipBytes(std::unique_ptr<ByteSource> input, qint64 unpackedLimit, std::stop_token stop = {});

}  // namespace nuvaro::xmltv
