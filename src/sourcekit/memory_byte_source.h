#pragma once
// A byte source over bytes already in memory, delivered in chunks of a fixed size. The chunks
// share the buffer (no copy).

#include "base/pull_source.h"

#include <QByteArray>
#include <atomic>

namespace nuvaro {

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(QByteArray bytes, qsizetype chunkSize = 64 * 1024)
        : bytes_(std::move(bytes)), chunkSize_(chunkSize > 0 ? chunkSize : 1)
    {
    }

    std::optional<QByteArray> next() override
    {
        if (cancelled_.load() || pos_ >= bytes_.size())
            return std::nullopt;
        const qsizetype n = std::min(chunkSize_, bytes_.size() - pos_);
        QByteArray chunk = QByteArray::fromRawData(bytes_.constData() + pos_, n);
        pos_ += n;
        return chunk;
    }

    void cancel() override { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    QByteArray bytes_;
    qsizetype chunkSize_;
    qsizetype pos_ = 0;
    std::atomic<bool> cancelled_{false};
};

}  // namespace nuvaro
