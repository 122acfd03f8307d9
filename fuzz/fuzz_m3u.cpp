// The M3U reader on arbitrary bytes, delivered in chunks whose sizes the input chooses. It may
// only ever fail with "invalid_playlist", and every entry it accepts must have an address that
// the full URI parser accepts too. Its maps read the same through iteration and lookup.
// fuzz-sources: src/sourcekit/m3u_parser.cpp src/sourcekit/channel.cpp
// fuzz-libs: Qt6::Core

#include "sourcekit/iptv_exception.h"
#include "sourcekit/m3u_parser.h"

#include <cstdlib>
#include <cstdint>

using namespace nuvaro;

namespace {

class FuzzBytes final : public ByteSource {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    std::optional<QByteArray> next() override
    {
        if (cancelled_ || pos_ >= size_)
            return std::nullopt;
        // The next byte picks the length of the chunk after it (1 to 64 bytes).
        const size_t length = std::min<size_t>(1 + (data_[pos_] & 63), size_ - pos_ - 1);
        ++pos_;
        QByteArray chunk(reinterpret_cast<const char*>(data_ + pos_), qsizetype(length));
        pos_ += length;
        return chunk;
    }
    void cancel() override { cancelled_ = true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool cancelled_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = M3uParser().parse(std::make_unique<FuzzBytes>(data, size));
    try {
        while (std::optional<Channel> channel = stream->next()) {
            const QUrl url = channel->url();
            const QString scheme = url.scheme();
            if (!url.isValid() || url.host().isEmpty()
                || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("rtsp")
                     || scheme == QLatin1String("rtmp") || scheme == QLatin1String("udp")))
                std::abort();
            // Every map reads the same through iteration and lookup: each key once, in order.
            for (const TextMap* map : {&channel->attributes(), &channel->headers(), &channel->drm()}) {
                qsizetype seen = 0;
                for (const auto& [key, value] : *map) {
                    const QString* found = map->find(key);
                    if (!found || *found != value)
                        std::abort();
                    ++seen;
                }
                if (seen != map->size())
                    std::abort();
            }
        }
    } catch (const IptvException& e) {
        if (e.code() != QLatin1String("invalid_playlist"))
            std::abort();
    }
    return 0;
}
