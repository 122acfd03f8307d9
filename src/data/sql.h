#pragma once
// Thin RAII types over the SQLite C API: a connection, a prepared statement with binding and
// stepping, and a guard that rolls a transaction back unless it was committed. All of them are
// used on one thread at a time (the database thread of SqlDatabase).

#include "base/errors.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace nuvaro {

// A failing SQLite call. Its code is "database_error"; the SQLite result code and message are
// kept for diagnostics (they never hold bound values).
class SqlError : public CodedError {
public:
    SqlError(int sqliteCode, QString message)
        : CodedError(QStringLiteral("database_error")), sqliteCode_(sqliteCode), message_(std::move(message))
    {
    }
    int sqliteCode() const { return sqliteCode_; }
    const QString& message() const { return message_; }

private:
    int sqliteCode_;
    QString message_;
};

class SqlStatement {
public:
    SqlStatement(sqlite3* db, std::string_view sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&&) = delete;
    SqlStatement(const SqlStatement&) = delete;

    // Parameters are numbered from 1.
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bind(int index, std::string_view utf8);
    SqlStatement& bind(int index, const char* utf8) { return bind(index, std::string_view(utf8)); }
    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    SqlStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    SqlStatement& bind(int index, double value);
    SqlStatement& bind(int index, std::nullptr_t);
    template <typename T>
    SqlStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Binds the values to parameters 1, 2, … in order.
    template <typename... Args>
    SqlStatement& bindAll(const Args&... values)
    {
        int i = 0;
        (bind(++i, values), ...);
        return *this;
    }

    // Steps once: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end; returns the number of rows changed.
    int exec();
    // Resets the statement and clears its bindings for another run.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // The index of a result column by name; throws when there is none.
    int columnIndex(std::string_view name) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    // The text bytes without conversion (valid until the next step).
    std::string_view utf8(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class SqlConnection {
public:
    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    enum Access { ReadWrite, ReadOnly };
    // ReadWrite creates the file when it is missing; ReadOnly needs it to exist.
    void open(const QString& path, Access access = ReadWrite);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    SqlStatement prepare(std::string_view sql) { return SqlStatement(db_, sql); }
    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    int changes() const;
    qint64 lastInsertRowid() const;
    bool inTransaction() const;
    int userVersion();
    void setUserVersion(int version);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class SqlTransactionGuard {
public:
    explicit SqlTransactionGuard(SqlConnection& connection);
    ~SqlTransactionGuard();
    SqlTransactionGuard(const SqlTransactionGuard&) = delete;
    SqlTransactionGuard& operator=(const SqlTransactionGuard&) = delete;
    void commit();

private:
    SqlConnection& connection_;
    bool done_ = false;
};

// A function of our own that statements of the connection can call while this lives (one job,
// say); `data` is what the function reads through sqlite3_user_data, and must outlive it.
class ScopedSqlFunction {
public:
    using Call = void (*)(sqlite3_context*, int, sqlite3_value**);
    ScopedSqlFunction(SqlConnection& connection, const char* name, int arguments, const void* data, Call call);
    ~ScopedSqlFunction();
    ScopedSqlFunction(const ScopedSqlFunction&) = delete;
    ScopedSqlFunction& operator=(const ScopedSqlFunction&) = delete;

private:
    SqlConnection& connection_;
    const char* name_;
    int arguments_;
};

// "?,?,…,?": n parameter marks for an IN list or a VALUES row.
QString placeholders(qsizetype n);

// The text of a function argument without conversion (empty for NULL).
std::string_view valueText(sqlite3_value* value);

[[noreturn]] void throwSqlError(sqlite3* db, int rc);

}  // namespace nuvaro
