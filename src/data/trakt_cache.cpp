/*
 * Keeps JSON values under string keys until an expiry time, in memory, with a variant that mirrors
 * the whole cache to a file. Entries sit in a sequence, and an index maps each key to its place
 * there, so both must change together. The file variant loads its file once on construction, then
 * on every write updates the memory first and rewrites the file from a text snapshot.
 */
#include "data/trakt_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace nuvaro {

MemoryTraktCache::MemoryTraktCache(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : Clock::system()) {}

std::shared_ptr<const Json> MemoryTraktCache::read(const QString& key)
{
    const auto found = index_.find(toStd(key));
    if (found == index_.end())
        return nullptr;
    // An entry whose expiry equals the current time has already expired. Expired entries are
    // dropped only here, when their key is read, so until then they still appear in snapshots.
    if (found->second->untilMs > clock_->nowMs())
        return found->second->value;
    entries_.erase(found->second);
    index_.erase(found);
    return nullptr;
}

void MemoryTraktCache::write(const QString& key, Json value, std::chrono::seconds lifetime)
{
    // Expiry is absolute, in milliseconds: 60 seconds written at 1000 gives 61000.
    const qint64 until = clock_->nowMs() + qint64(lifetime.count()) * 1000;
    auto shared = std::make_shared<const Json>(std::move(value));
    std::string k = toStd(key);
    const auto found = index_.find(k);
    if (found != index_.end()) {
        found->second->untilMs = until;
        found->second->value = std::move(shared);
        // The cached text belongs to the old value; if kept, snapshotText() would go on writing
        // that value.
        found->second->encoded.reset();
        return;
    }
    // The key is copied here because the next line moves it into the index.
    entries_.push_back(Entry{k, until, std::move(shared), nullptr});
    index_.emplace(std::move(k), std::prev(entries_.end()));
}

Json MemoryTraktCache::snapshot() const
{
    Json out = Json::object();
    for (const Entry& entry : entries_) {
        Json item = Json::object();
        item["v"] = *entry.value;
        item["u"] = entry.untilMs;
        out[entry.key] = std::move(item);
    }
    return out;
}

// Builds text of the shape {"key":{"v":value,"u":61000}}. Each value's encoding is kept with its
// entry, so a later call encodes only the values that changed. The expiry stays outside that
// cached text.
std::string MemoryTraktCache::snapshotText() const
{
    std::string out = "{";
    for (const Entry& entry : entries_) {
        // The replace handler puts a substitute character for invalid UTF-8, where the default one
        // would throw.
        if (!entry.encoded)
            entry.encoded = std::make_shared<const std::string>(entry.value->dump(-1, ' ', false, Json::error_handler_t::replace));
        // A size above 1 means that an entry already follows the opening brace.
        if (out.size() > 1)
            out += ',';
        out += Json(entry.key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ":{\"v\":";
        out += *entry.encoded;
        out += ",\"u\":";
        out += std::to_string(entry.untilMs);
        out += '}';
    }
    out += '}';
    return out;
}

void MemoryTraktCache::restore(const Json& snapshot)
{
    if (!snapshot.is_object())
        return;
    const qint64 now = clock_->nowMs();
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        const Json& item = it.value();
        if (!item.is_object())
            continue;
        const Json* until = member(item, "u");
        if (!until)
            continue;
        if (!until->is_number())
            return;  // a malformed expiry ends the loading; what came before it stays
        const double untilMs = until->get<double>();
        // The negated comparison also rejects NaN, and the upper bound keeps the conversion to
        // qint64 below in range.
        if (!(untilMs > double(now)) || untilMs > 9.2e18)
            continue;
        const Json* value = member(item, "v");
        // The zero lifetime is a placeholder: the stored expiry replaces it just below, since
        // write() only takes a duration from now.
        write(toQString(it.key()), value ? *value : Json(nullptr), std::chrono::seconds(0));
        auto& entry = *index_.at(it.key());
        // An integer is read directly, because a double is not exact above 2^53.
        entry.untilMs = until->is_number_integer() ? until->get<qint64>() : qint64(untilMs);
    }
}

FileTraktCache::FileTraktCache(QString file, std::shared_ptr<Clock> clock)
    : file_(std::move(file)), memory_(std::move(clock))
{
    // A file that can't be opened or parsed leaves the cache empty.
    QFile in(file_);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const std::optional<Json> decoded = parseJson(in.readAll());
    if (decoded)
        memory_.restore(*decoded);
}

void FileTraktCache::write(const QString& key, Json value, std::chrono::seconds lifetime)
{
    // Memory comes first, so the value can be read even when writing the file fails below.
    memory_.write(key, std::move(value), lifetime);
    const std::string text = memory_.snapshotText();
    QDir().mkpath(QFileInfo(file_).absolutePath());
    const QString temporary = file_ + QStringLiteral(".tmp");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // A short write or failed flush must not reach the rename, or a truncated file would replace
    // the good one.
    const bool written = out.write(text.data(), qint64(text.size())) == qint64(text.size()) && out.flush();
    out.close();
    // rename() replaces the old file in one step: readers see the old cache or the new one.
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file_).constData()) != 0)
        QFile::remove(temporary);
}

}  // namespace nuvaro
