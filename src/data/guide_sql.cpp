/*
 * Wraps a prepared SQLite statement so that result codes signalling failure become exceptions and
 * text passes as UTF-16 in both directions. A statement is bound, stepped and read row by row,
 * then reset before it is bound again.
 */
#include "data/guide_sql.h"

namespace nuvaro {

namespace {
void check(int rc)
{
    if (rc != SQLITE_OK)
        throw GuideSqlError(rc);
}
}  // namespace

GuideStatement::GuideStatement(sqlite3* db, const QString& sql) : db_(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // A throw here skips the destructor, but SQLite leaves the handle null when preparing fails,
    // so nothing leaks.
    check(sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr));
}

GuideStatement::~GuideStatement() { sqlite3_finalize(stmt_); }

void GuideStatement::bind(int index, qint64 value) { check(sqlite3_bind_int64(stmt_, index, value)); }

void GuideStatement::bind(int index, const QString& value)
{
    // The length is in bytes: three UTF-16 units give 6. SQLITE_TRANSIENT makes SQLite copy the
    // text, so the string may go after the call.
    check(sqlite3_bind_text16(stmt_, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT));
}

void GuideStatement::bind(int index, const std::optional<QString>& value)
{
    if (value)
        bind(index, *value);
    else
        check(sqlite3_bind_null(stmt_, index));
}

void GuideStatement::bindAll(const QList<QVariant>& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            check(sqlite3_bind_null(stmt_, i + 1));
        else if (v.typeId() == QMetaType::QString)
            bind(i + 1, v.toString());
        else
            bind(i + 1, v.toLongLong());
    }
}

bool GuideStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw GuideSqlError(rc);
}

void GuideStatement::run()
{
    while (step()) {
    }
}

void GuideStatement::reset()
{
    // The result is ignored because it only repeats the error of the last step, which has already
    // been thrown.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

qint64 GuideStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

QString GuideStatement::text(int column) const
{
    // The text is fetched first, so that the byte count refers to its UTF-16 form.
    const void* data = sqlite3_column_text16(stmt_, column);
    const int bytes = sqlite3_column_bytes16(stmt_, column);
    return data ? QString(reinterpret_cast<const QChar*>(data), bytes / 2) : QString();
}

std::optional<QString> GuideStatement::optionalText(int column) const
{
    // Keeps NULL apart from empty text; the type is read before text() can convert the column.
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

void guideExec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // Freed before the check, which may throw; freeing null does nothing.
    sqlite3_free(message);
    check(rc);
}

}  // namespace nuvaro
