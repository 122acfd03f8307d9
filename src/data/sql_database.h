#pragma once
// One SQLite database file served by one connection on one background thread. Every statement
// runs there, one job at a time, in the order the jobs were issued. The file is opened, and
// created or upgraded to the schema, when the first job runs.
//
// A transaction owns the connection until it ends: while one is open, jobs issued by anyone
// else wait in a queue and run, in their order, after its COMMIT or ROLLBACK. So a statement
// never joins, and is never rolled back with, a transaction it does not belong to.

#include "base/async.h"
#include "data/sql.h"

#include <QCoroTask>
#include <QString>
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

    // The same for worker threads: blocks until the job ended. Never call it from the
    // database thread, nor from a thread whose progress an open transaction waits for.
    template <typename F>
    auto runBlocking(F job) -> std::invoke_result_t<F&, SqlConnection&>
    {
        using R = std::invoke_result_t<F&, SqlConnection&>;
        auto task = std::make_shared<std::packaged_task<R()>>([this, job = std::move(job)]() mutable -> R {
            return job(connection());
        });
        std::future<R> result = task->get_future();
        submit([task]() { (*task)(); });
        return result.get();
    }

    // Opens a transaction (BEGIN) once every job issued before has run. Jobs of the transaction
    // go through the returned object; it rolls back when dropped without commit().
    QCoro::Task<std::unique_ptr<SqlTransaction>> transaction();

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
            auto body = [&]() -> R { return job(connection()); };
            state->runJob(body);
        };
    }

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
    std::deque<Pending> waiting_;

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
