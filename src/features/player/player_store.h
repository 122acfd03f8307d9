#pragma once
// What the player page needs of the library: its preferences and the progress operation.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace nuvaro {

class LibraryStore;

class PlayerStore {
public:
    virtual ~PlayerStore() = default;
    virtual QCoro::Task<std::optional<QString>> preference(QString key) = 0;
    virtual QCoro::Task<> setPreference(QString key, QString value) = 0;
    // Saves the entry's position and marks it as seen now.
    virtual QCoro::Task<> progress(QString id, qint64 positionMs, std::optional<QString> seriesId,
                                   QString sourceId) = 0;
};

// The player's view of the library store; the store must outlive it.
class LibraryPlayerStore final : public PlayerStore {
public:
    explicit LibraryPlayerStore(LibraryStore& store) : store_(store) {}
    QCoro::Task<std::optional<QString>> preference(QString key) override;
    QCoro::Task<> setPreference(QString key, QString value) override;
    QCoro::Task<> progress(QString id, qint64 positionMs, std::optional<QString> seriesId, QString sourceId) override;

private:
    LibraryStore& store_;
};

}  // namespace nuvaro
