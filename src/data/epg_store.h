#pragma once
// The programme guide in the library database: the guide tables, the import of an XMLTV file
// through a worker thread in one transaction, and the queries of the guide screens.
//
// All statements run on the library database's own connection thread; the operations are
// coroutines for the UI thread. Times are milliseconds since the Unix epoch (UTC).

#include "base/clock.h"
#include "data/guide_import_worker.h"
#include "data/sql_database.h"
#include "sourcekit/xmltv_parser.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace nuvaro {

// One row of the guide grid: a library entry and its guide id's programmes in the page's window.
struct GuideChannel {
    QString id;
    QString name;
    QList<EpgProgramme> programmes;  // ordered by start, then stop
};

class EpgStore {
public:
    struct Options {
        std::chrono::milliseconds messageTimeout{90'000};  // longest silence of the worker
        std::chrono::milliseconds exitTimeout{2'000};      // longest wait for the worker to end
        GuideWorkerLimits limits;
    };

    // Over the library database (LibraryStore::database()), which outlives the store object.
    explicit EpgStore(SqlDatabase& database, std::shared_ptr<Clock> clock = Clock::system());
    EpgStore(SqlDatabase& database, std::shared_ptr<Clock> clock, Options options);

    // Creates the guide tables once per store object; a failure stays and fails every later
    // operation of this object.
    QCoro::Task<> ensureSchema();

    // Replaces the stored guide "default" with the file's programmes from one day before now to
    // eight days after, only of `onlyChannels` when given and not empty. Yields the guide's row
    // count. Fails with IptvException "empty_epg", "invalid_xmltv" or "epg_import_failed"; the
    // previous guide then stays.
    QCoro::Task<qint64> importFile(QString path, XmltvCompression compression,
                                   std::optional<QSet<QString>> onlyChannels = std::nullopt);

    // The distinct non-empty guide ids of library entries; nullopt when there is none.
    QCoro::Task<std::optional<QSet<QString>>> guideIdsInUse();

    // Programmes overlapping [start, end) of each guide id, at most 80 an id, by start; texts cut
    // to 160/400/64 characters. Ids without programmes have no key.
    QCoro::Task<QHash<QString, QList<EpgProgramme>>> window(QStringList guideIds, qint64 start, qint64 end);

    // At most 64 library entries from `offset`, by name (case-insensitive) then id, whose name
    // contains `nameFilter` and, with a title filter, whose guide id has a programme in the window
    // with a title containing it. Fails with CodedError "invalid_guide_page" for a negative
    // offset or an empty or inverted window.
    QCoro::Task<QList<GuideChannel>> channelPage(qint64 start, qint64 offset, QString titleFilter, QString nameFilter,
                                                 qint64 end);
    // The number of entries the same filters give over all pages.
    QCoro::Task<qint64> channelCount(qint64 start, QString titleFilter, QString nameFilter, qint64 end);
    QCoro::Task<qint64> programmeCount();
    // The programme with its whole stored texts, or the given one when no row matches.
    QCoro::Task<EpgProgramme> details(EpgProgramme programme);

    // The contains pattern of a filter text for LIKE … ESCAPE '\'.
    static QString likePattern(const QString& filter);

private:
    struct Schema;
    static void ensureSchemaHere(SqlConnection& c, Schema& schema);

    SqlDatabase& database_;
    std::shared_ptr<Clock> clock_;
    Options options_;
    std::shared_ptr<Schema> schema_;
};

}  // namespace nuvaro
