#pragma once
// Streaming reader of extended M3U playlists.
//
// parse() turns a pull source of byte chunks into a pull source of Channel values. Nothing is
// read until the first next(); each entry is produced as soon as its address line has been read,
// so memory is bounded by one line plus one entry whatever the playlist's size. The bytes must be
// strict UTF-8 (malformed input is an error, never replaced), and no line may hold more than
// lineLimit characters (UTF-16 units, counted before the line is buffered).
//
// Every failure, including one of the byte source, cancels the byte source and then ends the
// stream with IptvException "invalid_playlist"; entries produced before it have already been
// delivered. Lines the parser does not understand are skipped. cancel() stops reading and
// cancels the byte source; next() then yields nothing.

#include "base/pull_source.h"
#include "sourcekit/channel.h"

#include <memory>

namespace nuvaro {

class M3uParser {
public:
    static constexpr qint64 lineLimit = 1048576;

    std::unique_ptr<PullSource<Channel>> parse(std::unique_ptr<ByteSource> bytes) const;
};

}  // namespace nuvaro
