// The Xtream list decoder on arbitrary bytes, checked against a whole-document parse: it must
// accept exactly the arrays of objects and hand back each object unchanged, down to the kind of
// every number and the order of every key.
// fuzz-sources: src/sourcekit/xtream_list.cpp
// fuzz-libs: Qt6::Core nlohmann_json::nlohmann_json

#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace nuvaro;

namespace {

// Equality that also tells unsigned, signed and real numbers apart (Json's == does not) and
// compares reals bit for bit.
bool identical(const Json& a, const Json& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size())
            return false;
        auto x = a.items().begin();
        auto y = b.items().begin();
        for (; x != a.items().end(); ++x, ++y)
            if (x.key() != y.key() || !identical(x.value(), y.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!identical(a[i], b[i]))
                return false;
        return true;
    case Json::value_t::number_float: {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        return a == b;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Json whole = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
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
