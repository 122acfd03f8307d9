#pragma once
// A provider's list reply (a JSON array of objects) decoded one object at a time.
//
// index() reads the whole reply once and builds nothing: it checks that the reply is well-formed
// JSON (as strictly as parseJson), that it is an array and that every element is an object, and
// records where each element lies. object(i) then decodes the i-th element alone, to the value
// parseJson would give it, so memory stays at the reply's bytes plus one object, however long
// the list.

#include "base/json.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace nuvaro {

// A whole reply decoded to the value parseJson gives it, nullopt where that gives none. Repeated
// keys of long objects are found through an index, so a hostile object of many thousand keys
// costs time in proportion to its length.
std::optional<Json> decodeReply(const QByteArray& reply);

class XtreamList {
public:
    XtreamList() = default;

    // Fails with IptvException "invalid_provider_response" for malformed JSON, a reply that is
    // not an array, or an element that is not an object.
    static XtreamList index(QByteArray reply);

    qsizetype size() const { return qsizetype(spans_.size()); }
    bool isEmpty() const { return spans_.empty(); }
    // A fresh copy of the i-th object (0 <= i < size()).
    Json object(qsizetype i) const;

private:
    QByteArray reply_;
    std::vector<std::pair<qint64, qint64>> spans_;  // each element's bytes: begin, end
};

}  // namespace nuvaro
