#pragma once
// The response cache of the Trakt client: values with a lifetime, in memory, optionally mirrored
// to a JSON file ({"<key>": {"v": value, "u": expiry in ms since the epoch}, …}).

#include "base/clock.h"
#include "base/json.h"

#include <QString>
#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace nuvaro {

class TraktCache {
public:
    virtual ~TraktCache() = default;
    // The stored value while it has not expired; null otherwise. The value is shared, never changed.
    virtual std::shared_ptr<const Json> read(const QString& key) = 0;
    virtual void write(const QString& key, Json value, std::chrono::seconds lifetime) = 0;
};

class MemoryTraktCache final : public TraktCache {
public:
    explicit MemoryTraktCache(std::shared_ptr<Clock> clock = Clock::system());

    // An expired entry is removed when it is read; one that is never read stays until a restore.
    std::shared_ptr<const Json> read(const QString& key) override;
    // Replaces the key's entry (it keeps its place in the order).
    void write(const QString& key, Json value, std::chrono::seconds lifetime) override;

    // Every entry in insertion order: {key: {"v": value, "u": until}}.
    Json snapshot() const;
    // The snapshot's JSON text (each stored value is encoded once and reused).
    std::string snapshotText() const;
    // Loads the members of an object snapshot in order, skipping malformed ones and those whose
    // "u" has passed. A member whose "u" is not a number stops the loading there (the entries
    // loaded before it stay).
    void restore(const Json& snapshot);

    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        std::string key;
        qint64 untilMs;
        std::shared_ptr<const Json> value;
        mutable std::shared_ptr<const std::string> encoded;  // the value's JSON text, made on demand
    };
    std::shared_ptr<Clock> clock_;
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

class FileTraktCache final : public TraktCache {
public:
    // Restores the file when it exists; any failure to read it is ignored.
    explicit FileTraktCache(QString file, std::shared_ptr<Clock> clock = Clock::system());

    std::shared_ptr<const Json> read(const QString& key) override { return memory_.read(key); }
    // Writes the memory entry, then the whole snapshot to a temporary file beside the cache file,
    // renamed over it (a failed or interrupted write never leaves a truncated cache). A failure to
    // write is ignored.
    void write(const QString& key, Json value, std::chrono::seconds lifetime) override;

    const QString& file() const { return file_; }
    MemoryTraktCache& memory() { return memory_; }

private:
    QString file_;
    MemoryTraktCache memory_;
};

}  // namespace nuvaro
