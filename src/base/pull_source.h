#pragma once
// A lazy stream that its consumer pulls: next() yields the next item or nullopt at the end, and
// may block (pull sources are read on worker threads). cancel() tells the producer to stop; a
// cancelled source ends its stream or fails with the producer's cancellation code.

#include <QByteArray>
#include <memory>
#include <optional>

namespace nuvaro {

template <typename T>
class PullSource {
public:
    virtual ~PullSource() = default;
    virtual std::optional<T> next() = 0;
    virtual void cancel() = 0;
};

using ByteSource = PullSource<QByteArray>;

}  // namespace nuvaro
