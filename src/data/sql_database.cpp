#include "data/sql_database.h"

#include <sqlite3.h>

namespace nuvaro {

SqlDatabase::SqlDatabase(QString path, SqlSchema schema)
    : path_(std::move(path)), schema_(std::move(schema)), readExecutor_(QStringLiteral("database-read")),
      executor_(QStringLiteral("database"))
{
}

SqlDatabase::~SqlDatabase()
{
    // Jobs still waiting behind a transaction that was never ended run now, in order.
    {
        std::lock_guard lock(gateMutex_);
        held_ = false;
        for (auto& p : waiting_)
            executor_.post(std::move(p.job));
        waiting_.clear();
    }
    executor_.post([this]() { connection_.close(); });
    readExecutor_.post([this]() { readConnection_.close(); });
    // executor_ is destroyed first (declared last): it runs the queued jobs and stops; then the
    // read thread.
}

bool SqlDatabase::readsAside()
{
    if (!opened_.load() || !wal_.load() || closedForReads_.load())
        return false;
    std::lock_guard lock(gateMutex_);
    return held_ && heldReadsAside_;
}

SqlConnection& SqlDatabase::readConnection()
{
    if (closedForReads_.load())
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    const quint64 statistics = statisticsVersion_.load();
    if (readConnection_.isOpen() && readStatisticsVersion_ == statistics)
        return readConnection_;
    readConnection_.close();
    readStatisticsVersion_ = statistics;
    try {
        readConnection_.open(path_, SqlConnection::ReadOnly);
        readConnection_.exec("PRAGMA busy_timeout = 5000");
        readConnection_.exec("PRAGMA cache_size = -16384");
        if (schema_.beforeReadOpen)
            schema_.beforeReadOpen(readConnection_);
    } catch (...) {
        readConnection_.close();
        throw;
    }
    return readConnection_;
}

void SqlDatabase::submit(std::function<void()> job)
{
    std::lock_guard lock(gateMutex_);
    if (held_)
        waiting_.push_back(Pending{std::move(job), false});
    else
        executor_.post(std::move(job));
}

void SqlDatabase::setBulkWriting(SqlConnection& c, bool bulk)
{
    // Reads sort and match in temporary structures, which want room. A bulk write commits
    // thousands of batches to a temporary table (written once, read once in order), and every
    // commit walks the cache of the database it wrote: while one runs, most of that memory goes
    // to the file's indexes instead.
    c.exec(bulk ? "PRAGMA cache_size = -57344" : "PRAGMA cache_size = -32768");
    c.exec(bulk ? "PRAGMA temp.cache_size = -8192" : "PRAGMA temp.cache_size = -32768");
}

void SqlDatabase::setCheckpointPages(SqlConnection& c, int pages)
{
    c.exec("PRAGMA wal_autocheckpoint = " + std::to_string(pages));
}

bool SqlDatabase::hasWaitingJobs()
{
    std::lock_guard lock(gateMutex_);
    return !waiting_.empty();
}

void SqlDatabase::release()
{
    std::lock_guard lock(gateMutex_);
    held_ = false;
    heldReadsAside_ = false;
    while (!waiting_.empty()) {
        Pending p = std::move(waiting_.front());
        waiting_.pop_front();
        if (p.opensTransaction)
            held_ = true;
        executor_.post(std::move(p.job));
        if (held_)
            break;
    }
}

SqlConnection& SqlDatabase::connection()
{
    if (closed_)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    if (connection_.isOpen())
        return connection_;
    try {
        connection_.open(path_);
        connection_.exec("PRAGMA busy_timeout = 5000");
        // One long-lived connection serves every read: keep the pages it reads in memory, and
        // let writers commit through a write-ahead log.
        setBulkWriting(connection_, false);
        {
            // Reads go aside (read()) only through a write-ahead log: under a rollback journal a
            // second connection would wait for the writer's locks.
            SqlStatement mode = connection_.prepare("PRAGMA journal_mode = WAL");
            wal_.store(mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0);
        }
        connection_.exec("PRAGMA synchronous = NORMAL");
        setCheckpointPages(connection_, kCheckpointPages);
        const int stored = connection_.userVersion();
        if (stored > schema_.version) {
            // Written by a newer program: re-stamping it would damage what that program keeps.
            throw CodedError(QStringLiteral("database_too_new"));
        }
        if (stored != schema_.version) {
            SqlTransactionGuard tx(connection_);
            if (stored == 0) {
                if (schema_.create)
                    schema_.create(connection_);
            } else if (schema_.upgrade) {
                schema_.upgrade(connection_, stored);
            }
            connection_.setUserVersion(schema_.version);
            tx.commit();
        }
        if (schema_.beforeOpen)
            schema_.beforeOpen(connection_);
        opened_.store(true);
    } catch (...) {
        connection_.close();
        throw;
    }
    return connection_;
}

QCoro::Task<std::unique_ptr<SqlTransaction>> SqlDatabase::transaction(Reads reads)
{
    const bool aside = reads == Reads::Aside;
    auto state = std::make_shared<detail::AsyncState<void>>();
    std::function<void()> begin = [this, state, aside]() {
        auto body = [this, aside]() {
            try {
                connection().exec("BEGIN");
                if (aside) {
                    // From now on (every job issued before has run) reads go aside.
                    std::lock_guard lock(gateMutex_);
                    heldReadsAside_ = true;
                }
            } catch (...) {
                release();
                throw;
            }
        };
        state->runJob(body);
    };
    {
        std::lock_guard lock(gateMutex_);
        if (held_) {
            waiting_.push_back(Pending{std::move(begin), true});
        } else {
            held_ = true;
            executor_.post(std::move(begin));
        }
    }
    AsyncResult<void> begun(state);
    co_await begun;
    co_return std::unique_ptr<SqlTransaction>(new SqlTransaction(*this));
}

QCoro::Task<> SqlDatabase::close()
{
    auto state = std::make_shared<detail::AsyncState<void>>();
    submit([this, state]() {
        auto body = [this]() {
            closedForReads_.store(true);
            connection_.close();
            closed_ = true;
        };
        state->runJob(body);
    });
    AsyncResult<void> closed(state);
    co_await closed;
}

SqlTransaction::~SqlTransaction()
{
    if (!ended_)
        end(false);
}

AsyncResult<void> SqlTransaction::commit() { return end(true); }
AsyncResult<void> SqlTransaction::rollback() { return end(false); }

AsyncResult<void> SqlTransaction::end(bool commit)
{
    auto state = std::make_shared<detail::AsyncState<void>>();
    if (ended_) {
        auto nothing = []() {};
        state->runJob(nothing);
        return AsyncResult<void>(state);
    }
    ended_ = true;
    SqlDatabase* db = &db_;
    db_.post([db, state, commit]() {
        auto body = [db, commit]() {
            struct Release {
                SqlDatabase* db;
                ~Release() { db->release(); }
            } release{db};
            const SqlDatabase::JobEnd ended{db};
            SqlConnection& c = db->connection_;
            if (!c.isOpen() || !c.inTransaction())
                return;
            if (commit) {
                try {
                    c.exec("COMMIT");
                } catch (...) {
                    if (c.inTransaction()) {
                        try {
                            c.exec("ROLLBACK");
                        } catch (...) {
                        }
                    }
                    throw;
                }
            } else {
                c.exec("ROLLBACK");
            }
        };
        state->runJob(body);
    });
    return AsyncResult<void>(state);
}

}  // namespace nuvaro
