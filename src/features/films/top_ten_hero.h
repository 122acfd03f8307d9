#pragma once
// The top-ten carousel over the films and series shelves: the choice of its ten library titles
// (pickTopTen) and the carousel's state (the shown title, its 9-second clock that steps on by
// itself unless the user stepped less than 12 s before, and the Trakt ratings fetched for it).

#include "base/clock.h"
#include "data/library_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <memory>

namespace nuvaro {

class GenreShelvesState;

// At most ten entries with a rating above 0 and a usable picture (backdrop, else poster, else
// logo: the first one present decides), one per title key (the first met wins), by rating, then
// by plot and backdrop present, then by year, newest first; equal ones keep their order.
QList<LibraryChannel> pickTopTen(const QList<LibraryChannel>& entries);

// The hero's picture: the backdrop when usable, else the poster, else the logo (aligned at 0.6
// of the way to the top); none when no usable picture.
struct HeroPicture {
    QString address;
    bool alignTop = true;
};
std::optional<HeroPicture> heroPicture(const LibraryChannel& entry);

class TopTenHeroState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::GenreShelvesState* shelves READ shelves WRITE setShelves NOTIFY shelvesChanged)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(QString picture READ picture NOTIFY changed)
    Q_PROPERTY(double pictureAlign READ pictureAlign NOTIFY changed)
    Q_PROPERTY(QString facts READ facts NOTIFY changed)
    Q_PROPERTY(bool searchOnly READ searchOnly NOTIFY changed)
public:
    static constexpr qint64 clockMs = 9000;
    static constexpr qint64 userPauseMs = 12000;

    explicit TopTenHeroState(QObject* parent = nullptr);
    ~TopTenHeroState() override;

    // The clock of the carousels made afterwards (tests); null restores the system clock.
    static void setClockForTests(std::shared_ptr<Clock> clock);

    GenreShelvesState* shelves() const;
    void setShelves(GenreShelvesState* shelves);
    int index() const;
    int count() const;
    double progress() const { return progress_; }
    bool running() const { return running_; }
    QVariantMap current() const;
    QString picture() const;
    double pictureAlign() const;
    // Year · genre, "★ rating", the Trakt label: joined by three blanks.
    QString facts() const;
    // A Trakt row without a library match: the watch button searches.
    bool searchOnly() const;

    // The first build: starts the clock (unless animations are off) and fetches the rating.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void step(int delta, bool byUser = true);
    Q_INVOKABLE void watch();
    // Reads the clock: a completed round steps on unless the user stepped within 12 s.
    Q_INVOKABLE void tick();
    void loadTrakt();
    // Rating requests started (for tests).
    int ratingRequests() const { return ratingRequests_; }

signals:
    void shelvesChanged();
    void changed();
    void progressChanged();

private:
    QCoro::Task<> requestRating(LibraryChannel entry);
    void restartClock();

    QPointer<GenreShelvesState> shelves_;
    std::shared_ptr<Clock> clock_;
    QTimer ticker_;
    int index_ = 0;
    bool started_ = false;
    bool running_ = false;
    qint64 roundStart_ = 0;
    qint64 lastUserStep_ = -1;
    double progress_ = 0;
    QHash<QString, QString> ratings_;  // Trakt rating labels by entry id
    int ratingRequests_ = 0;
};

}  // namespace nuvaro
