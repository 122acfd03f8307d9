#pragma once
// One SQLite database file served by one connection on one background thread. Every statement
// runs there, one job at a time, in the order the jobs were issued. The file is opened, and
// created or upgraded to the schema, when the first job runs.
//
// A transaction owns the connection until it ends: while one is open, jobs issued by anyone
// else wait in a queue and run, in their order, after its COMMIT or ROLLBACK. So a statement
// never joins, and is never rolled back with, a transaction it does not belong to.
//
// Reads (read()) run like any job, except while a long transaction that asked for it holds the
// connection: then they run at once on a second, read-only connection on a thread of its own,
// which answers from the last committed state (the file is in WAL mode: reading there never
// waits for the writer).

#include "base/async.h"
#include "data/sql.h"

#include <QCoroTask>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace nuvaro {

struct SqlSchema {
    int version = 1;
    // Runs on an empty file (user_version 0).
    std::function<void(SqlConnection&)> create;
    // Runs with the stored version when it is below `version`.
    std::function<void(SqlConnection&, int from)> upgrade;
    // Runs after creation or upgrade on every open, outside any transaction.
    std::function<void(SqlConnection&)> beforeOpen;
    // Runs when the read-only connection opens.
    std::function<void(SqlConnection&)> beforeReadOpen;
};

class SqlTransaction;

class SqlDatabase {
public:
    SqlDatabase(QString path, SqlSchema schema);
    virtual ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    const QString& path() const { return path_; }
    int schemaVersion() const { return schema_.version; }

    // Runs job(SqlConnection&) on the database thread; await the result on a thread with an
    // event loop. A failure of the job (or of opening the file) is rethrown at the co_await.
    template <typename F>
    auto run(F job) -> AsyncResult<std::invoke_result_t<F&, SqlConnection&>>
    {
        using R = std::invoke_result_t<F&, SqlConnection&>;
        auto state = std::make_shared<detail::AsyncState<R>>();
        submit(wrap<R>(state, std::move(job)));
        return AsyncResult<R>(state);
    }

    // A job that only reads. It runs as run() does, after the jobs issued before it, except
    // while a transaction opened with Reads::Aside holds the connection: then it runs at once on
    // the read-only connection, inside a read transaction of its own (one snapshot for all its
    // statements), and sees what was committed before: not the open transaction, nor the jobs
    // waiting for it.
    template <typename F>
    auto read(F job) -> AsyncResult<std::invoke_result_t<F&, SqlConnection&>>
    {
        using R = std::invoke_result_t<F&, SqlConnection&>;
        auto state = std::make_shared<detail::AsyncState<R>>();
        if (!readsAside()) {
            submit(wrap<R>(state, std::move(job)));
            return AsyncResult<R>(state);
        }
        readExecutor_.post([this, state, job = std::move(job)]() mutable {
            auto body = [&]() -> R {
                SqlConnection& c = readConnection();
                ReadSnapshot snapshot(c);
                if constexpr (std::is_void_v<R>) {
                    job(c);
                    snapshot.end();
                } else {
                    R result = job(c);
                    snapshot.end();
                    return result;
                }
            };
            state->runJob(body);
        });
        return AsyncResult<R>(state);
    }
    // Whether the job runs on the read-only connection.
    bool isReadConnection(const SqlConnection& c) const { return &c == &readConnection_; }
    // Tells that new planner statistics (ANALYZE) are committed. Another connection reads them
    // only when it loads the schema again, which ANALYZE does not make it do: the read-only
    // connection is opened anew before its next job.
    void statisticsChanged() { ++statisticsVersion_; }

    // The same for worker threads: blocks until the job ended. Never call it from the
    // database thread, nor from a thread whose progress an open transaction waits for.
    template <typename F>
    auto runBlocking(F job) -> std::invoke_result_t<F&, SqlConnection&>
    {
        using R = std::invoke_result_t<F&, SqlConnection&>;
        auto task = std::make_shared<std::packaged_task<R()>>([this, job = std::move(job)]() mutable -> R {
            const JobEnd ended{this};
            return job(connection());
        });
        std::future<R> result = task->get_future();
        submit([task]() { (*task)(); });
        return result.get();
    }

    // Opens a transaction (BEGIN) once every job issued before has run. Jobs of the transaction
    // go through the returned object; it rolls back when dropped without commit().
    // Reads issued while it holds the connection wait for its end, or (Aside: a long transaction
    // that does not step aside for reads) run meanwhile on the read-only connection.
    enum class Reads { Wait, Aside };
    QCoro::Task<std::unique_ptr<SqlTransaction>> transaction(Reads reads = Reads::Wait);

    // Closes the connection after the jobs issued before; later jobs fail.
    QCoro::Task<> close();

    // Whether a job issued by someone else waits for an open transaction to end.
    bool hasWaitingJobs();

    // A checkpoint (copying the write-ahead log into the file) runs inside the commit that
    // grows the log past this many pages, and every job waits for it meanwhile. Large ones copy
    // a page changed by many commits once; a commit that others wait for can ask for the short
    // limit, so that they do not wait for a long copy.
    static constexpr int kCheckpointPages = 16384;
    static constexpr int kShortCheckpointPages = 1000;
    static void setCheckpointPages(SqlConnection& c, int pages);
    // The page caches for a bulk write through temporary tables, or (false) the usual ones.
    // Both take the same memory.
    static void setBulkWriting(SqlConnection& c, bool bulk);

    bool isDatabaseThread() const { return executor_.isCurrentThread(); }

protected:
    // On the database thread, after every job of the writing connection (and every end of a
    // transaction), before the one who issued it learns that it ended.
    virtual void jobEnded(SqlConnection&) {}

private:
    friend class SqlTransaction;
    struct Pending {
        std::function<void()> job;
        bool opensTransaction = false;
    };

    template <typename R, typename F>
    std::function<void()> wrap(std::shared_ptr<detail::AsyncState<R>> state, F job)
    {
        return [this, state, job = std::move(job)]() mutable {
            auto body = [&]() -> R {
                const JobEnd ended{this};
                return job(connection());
            };
            state->runJob(body);
        };
    }
    // Calls jobEnded when a job of the connection ends, before its caller learns of it.
    struct JobEnd {
        SqlDatabase* db;
        ~JobEnd()
        {
            if (db->connection_.isOpen())
                db->jobEnded(db->connection_);
        }
    };
    // BEGIN of a read transaction; ended by end(), or (on a failure) when dropped.
    struct ReadSnapshot {
        SqlConnection& c;
        explicit ReadSnapshot(SqlConnection& connection) : c(connection) { c.exec("BEGIN"); }
        void end() { c.exec("COMMIT"); }
        ~ReadSnapshot()
        {
            if (c.inTransaction()) {
                try {
                    c.exec("ROLLBACK");
                } catch (...) {
                }
            }
        }
    };
    // Whether a read goes to the read-only connection now.
    bool readsAside();
    SqlConnection& readConnection();

    // Issues a job that is not part of an open transaction.
    void submit(std::function<void()> job);
    // Posts straight to the thread (jobs of the open transaction).
    void post(std::function<void()> job) { executor_.post(std::move(job)); }
    // Ends the transaction's hold: posts the waiting jobs up to the next transaction's BEGIN.
    void release();
    // The open connection; opens, creates or upgrades the file on first use.
    SqlConnection& connection();

    QString path_;
    SqlSchema schema_;
    SqlConnection connection_;  // touched only on the database thread
    bool closed_ = false;       // likewise

    std::mutex gateMutex_;
    bool held_ = false;
    bool heldReadsAside_ = false;  // the holding transaction began, and lets reads go aside
    std::deque<Pending> waiting_;

    std::atomic<bool> opened_{false};       // the writing connection opened the file
    std::atomic<bool> wal_{false};          // in write-ahead log mode
    std::atomic<bool> closedForReads_{false};
    std::atomic<quint64> statisticsVersion_{0};
    quint64 readStatisticsVersion_ = 0;  // read thread only: what the read connection loaded
    SqlConnection readConnection_;         // touched only on the read thread
    SerialExecutor readExecutor_;

    SerialExecutor executor_;  // declared last: stopped first, before the connection goes
};

class SqlTransaction {
public:
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    template <typename F>
    auto run(F job) -> AsyncResult<std::invoke_result_t<F&, SqlConnection&>>
    {
        using R = std::invoke_result_t<F&, SqlConnection&>;
        auto state = std::make_shared<detail::AsyncState<R>>();
        if (ended_)
            throw SqlError(21 /* SQLITE_MISUSE */, QStringLiteral("transaction has ended"));
        db_.post(db_.wrap<R>(state, std::move(job)));
        return AsyncResult<R>(state);
    }

    // COMMIT (rolling back when the commit fails), then the connection is free again.
    AsyncResult<void> commit();
    AsyncResult<void> rollback();

private:
    friend class SqlDatabase;
    explicit SqlTransaction(SqlDatabase& db) : db_(db) {}
    AsyncResult<void> end(bool commit);

    SqlDatabase& db_;
    bool ended_ = false;
};

}  // namespace nuvaro
