/*
 * Turns SQLite result codes into SqlError exceptions and ties statements, transactions and custom
 * functions to object lifetimes. A statement is prepared, bound, stepped and read column by
 * column, then reset() before it is bound again. Statements keep the raw handle of their
 * connection, while the guard and the scoped function keep a reference to the SqlConnection, so
 * that object must outlive them.
 */
#include "data/sql.h"

#include <QFile>
#include <sqlite3.h>

namespace nuvaro {

// sqlite3_errmsg() describes the latest call on the handle, so this must run before any other call
// on that connection.
void throwSqlError(sqlite3* db, int rc)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqlError(rc, QString::fromUtf8(message ? message : "unknown"));
}

SqlStatement::SqlStatement(sqlite3* db, std::string_view sql) : db_(db), stmt_(nullptr)
{
    if (!db)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    // The length is passed, so the view needs no terminating zero. Only the first statement in the
    // text is compiled.
    const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throwSqlError(db, rc);
    }
}

SqlStatement::~SqlStatement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

// Clearing the source handle leaves one owner; otherwise both destructors would finalize the same
// statement.
SqlStatement::SqlStatement(SqlStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

static void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throwSqlError(db, rc);
}

SqlStatement& SqlStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 dies when this
    // method returns.
    check(db_, sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, std::string_view utf8)
{
    // A view with a null data pointer, such as utf8() gives for a NULL column, binds NULL rather
    // than empty text.
    check(db_, sqlite3_bind_text(stmt_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value)
{
    check(db_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, double value)
{
    check(db_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, std::nullptr_t)
{
    check(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqlError(db_, rc);
}

int SqlStatement::exec()
{
    while (step()) {
    }
    // The count belongs to the latest INSERT, UPDATE or DELETE on the connection, so it means
    // nothing after other statements.
    return sqlite3_changes(db_);
}

void SqlStatement::reset()
{
    // The result is ignored because it only repeats an error that step() has already thrown.
    // Resetting alone would keep the old bindings, hence the second call.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqlStatement::columnCount() const { return sqlite3_column_count(stmt_); }

QString SqlStatement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }

int SqlStatement::columnIndex(std::string_view name) const
{
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        if (c && name == c)
            return i;
    }
    throw SqlError(SQLITE_ERROR, QStringLiteral("no such result column: ") + QString::fromUtf8(name.data(), qsizetype(name.size())));
}

bool SqlStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
qint64 SqlStatement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double SqlStatement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view SqlStatement::utf8(int column) const
{
    // The text must be fetched before its byte count, since fetching may convert the value and
    // change its length.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p)
        return {};
    return std::string_view(p, size_t(sqlite3_column_bytes(stmt_, column)));
}

QString SqlStatement::text(int column) const
{
    const std::string_view v = utf8(column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::optional<QString> SqlStatement::optionalText(int column) const
{
    // Tested first because the column type is undefined once a read has converted the value.
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<qint64> SqlStatement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

SqlConnection::~SqlConnection() { close(); }

void SqlConnection::open(const QString& path, Access access)
{
    close();
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so callers must keep
    // it to one thread at a time.
    const int flags = (access == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and must be copied before the close. A failed open can
        // still return a handle that has to be closed.
        SqlError error(rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    // Later errors carry detail above the low byte: 517 is SQLITE_BUSY (5) plus 2 * 256. Mask with
    // 0xff to compare with a primary code.
    sqlite3_extended_result_codes(db_, 1);
}

void SqlConnection::close()
{
    if (db_) {
        // With statements still alive, sqlite3_close_v2() defers the real close until the last one
        // is finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqlConnection::exec(std::string_view sql)
{
    if (!db_)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    // sqlite3_exec() needs a terminated string. It stops at the first failing statement; earlier
    // ones keep their effect unless a transaction is rolled back.
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        QString m = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw SqlError(rc, m);
    }
}

int SqlConnection::changes() const { return sqlite3_changes(db_); }
qint64 SqlConnection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
bool SqlConnection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

int SqlConnection::userVersion()
{
    SqlStatement st = prepare("PRAGMA user_version");
    return st.step() ? int(st.int64(0)) : 0;
}

void SqlConnection::setUserVersion(int version) { exec("PRAGMA user_version = " + std::to_string(version)); }

SqlTransactionGuard::SqlTransactionGuard(SqlConnection& connection) : connection_(connection)
{
    connection_.exec("BEGIN");
}

SqlTransactionGuard::~SqlTransactionGuard()
{
    // SQLite may have rolled back by itself after a serious error, and a second ROLLBACK would
    // then fail. Exceptions are swallowed because a destructor must not throw.
    if (!done_ && connection_.inTransaction()) {
        try {
            connection_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void SqlTransactionGuard::commit()
{
    connection_.exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit is still rolled back by the destructor.
    done_ = true;
}

ScopedSqlFunction::ScopedSqlFunction(SqlConnection& connection, const char* name, int arguments, const void* data,
                                     Call call)
    : connection_(connection), name_(name), arguments_(arguments)
{
    // Only the pointer to the name is kept, for the destructor, so the string must outlive this
    // object.
    const int rc = sqlite3_create_function_v2(connection.handle(), name, arguments, SQLITE_UTF8, const_cast<void*>(data),
                                              call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlError(connection.handle(), rc);
}

ScopedSqlFunction::~ScopedSqlFunction()
{
    // Null callbacks with the same name, argument count and encoding remove the function.
    sqlite3_create_function_v2(connection_.handle(), name_, arguments_, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
}

QString placeholders(qsizetype n)
{
    QString out;
    // For n = 3 the result "?,?,?" has 5 characters, within the 6 reserved; n = 0 gives an empty
    // string.
    out.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",?") : QStringLiteral("?");
    return out;
}

std::string_view valueText(sqlite3_value* value)
{
    const unsigned char* text = sqlite3_value_text(value);
    if (!text)
        return {};
    return std::string_view(reinterpret_cast<const char*>(text), size_t(sqlite3_value_bytes(value)));
}

}  // namespace nuvaro
