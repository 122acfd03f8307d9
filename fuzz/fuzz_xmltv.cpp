// The XMLTV reader over arbitrary bytes, in each packing. The first byte picks the packing and the
// chunk size; small limits keep every run quick. It may only fail with its own codes, and every
// record it yields must hold what the reader promises.
// fuzz-sources: src/sourcekit/xmltv_parser.cpp src/sourcekit/xmltv_unpack.cpp src/sourcekit/xmltv_date.cpp src/base/temp_dir.cpp src/base/errors.cpp
// fuzz-libs: Qt6::Core PkgConfig::LIBXML2 PkgConfig::ZLIB PkgConfig::LIBZIP

#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_parser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nuvaro;
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const auto compression = XmltvCompression(selector % 3);
    const qsizetype chunk = 1 + (selector >> 2) * 97;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const XmltvParser parser(1 << 20, 4 << 20, 4096);
    auto events = parser.parse(xmltvMemoryBytes(bytes, chunk), compression);
    try {
        while (std::optional<XmltvEvent> event = events->next()) {
            if (const auto* p = std::get_if<EpgProgramme>(&*event)) {
                if (p->start >= p->stop || p->channel.isEmpty())
                    __builtin_trap();
            } else if (std::get<EpgChannel>(*event).id.isEmpty()) {
                __builtin_trap();
            }
        }
    } catch (const IptvException&) {
    }
    return 0;
}
