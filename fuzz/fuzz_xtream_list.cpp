// The Xtream list decoder on arbitrary bytes, checked against a whole-document parse: it must
// accept exactly the arrays of objects and hand back each object unchanged, down to the kind of
// every number and the order of every key. The whole-reply decoder must give what the parse gives.
// fuzz-sources: src/sourcekit/xtream_list.cpp
// fuzz-libs: Qt6::Core nlohmann_json::nlohmann_json

#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_list.h"
#include "support/json_identical.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace nuvaro;
using nuvaro::test::identical;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Json whole = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    const std::optional<Json> decoded = decodeReply(bytes);
    if (decoded.has_value() == whole.is_discarded() || (decoded && !identical(*decoded, whole)))
        std::abort();
    bool listOfObjects = whole.is_array();
    if (listOfObjects)
        for (const Json& element : whole)
            listOfObjects = listOfObjects && element.is_object();
    try {
        const XtreamList list = XtreamList::index(bytes);
        if (!listOfObjects || list.size() != qsizetype(whole.size()))
            std::abort();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!identical(list.object(i), whole[size_t(i)]))
                std::abort();
    } catch (const IptvException& e) {
        if (listOfObjects || e.code() != QLatin1String("invalid_provider_response"))
            std::abort();
    }
    return 0;
}
