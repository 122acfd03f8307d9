#include "sourcekit/xtream_list.h"

#include "sourcekit/iptv_exception.h"

#include <iterator>

namespace nuvaro {

namespace {

// An input iterator whose position the SAX handler can see: begin and end share the reader's
// cursor, the end one compares by a fixed position.
struct TrackingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char** cursor = nullptr;
    const char* fixed = nullptr;  // set on the end iterator

    const char* position() const { return fixed ? fixed : *cursor; }
    reference operator*() const { return **cursor; }
    TrackingIterator& operator++()
    {
        ++*cursor;
        return *this;
    }
    TrackingIterator operator++(int)
    {
        TrackingIterator before = *this;
        ++*cursor;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return position() == other.position(); }
    bool operator!=(const TrackingIterator& other) const { return !(*this == other); }
};

// Checks the shape and records each element's byte range; builds no values.
class IndexHandler {
public:
    IndexHandler(const char* base, const char** cursor, std::vector<std::pair<qint64, qint64>>& spans)
        : base_(base), cursor_(cursor), spans_(spans)
    {
    }

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool string(Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool key(Json::string_t&) { return true; }

    bool start_object(std::size_t)
    {
        if (depth_ == 0)
            return false;  // the reply itself is an object, not a list
        if (depth_ == 1) {
            // The reader has just taken the "{".
            const qint64 at = qint64(*cursor_ - base_) - 1;
            if (at < 0 || base_[at] != '{')
                return false;
            begin_ = at;
        }
        ++depth_;
        return true;
    }
    bool end_object()
    {
        --depth_;
        if (depth_ == 1) {
            const qint64 end = qint64(*cursor_ - base_);
            if (end <= begin_ || base_[end - 1] != '}')
                return false;
            spans_.emplace_back(begin_, end);
        }
        return true;
    }
    bool start_array(std::size_t)
    {
        if (depth_ == 1)
            return false;  // an element that is a list
        ++depth_;
        return true;
    }
    bool end_array()
    {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool scalar() { return depth_ >= 2; }  // a scalar reply or element is refused

    const char* base_;
    const char** cursor_;
    std::vector<std::pair<qint64, qint64>>& spans_;
    int depth_ = 0;
    qint64 begin_ = 0;
};

}  // namespace

XtreamList XtreamList::index(QByteArray reply)
{
    XtreamList list;
    list.reply_ = std::move(reply);
    const char* base = list.reply_.constData();
    const char* cursor = base;
    IndexHandler handler(base, &cursor, list.spans_);
    TrackingIterator first{&cursor, nullptr};
    TrackingIterator last{&cursor, base + list.reply_.size()};
    bool ok = false;
    try {
        ok = Json::sax_parse(first, last, &handler);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        throw IptvException(QStringLiteral("invalid_provider_response"));
    list.spans_.shrink_to_fit();
    return list;
}

Json XtreamList::object(qsizetype i) const
{
    const auto& [begin, end] = spans_.at(size_t(i));
    const char* base = reply_.constData();
    return Json::parse(base + begin, base + end);
}

}  // namespace nuvaro
