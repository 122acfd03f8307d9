#pragma once
// The few SQLite pieces the guide store needs: a prepared statement with typed binding and
// reading, and one-shot statements. Used only on the database's own thread.

#include "base/errors.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <sqlite3.h>

namespace nuvaro {

// A failed SQLite call: code "database_error".
class GuideSqlError : public CodedError {
public:
    explicit GuideSqlError(int sqliteCode) : CodedError(QStringLiteral("database_error")), sqliteCode_(sqliteCode) {}
    int sqliteCode() const { return sqliteCode_; }

private:
    int sqliteCode_;
};

class GuideStatement {
public:
    GuideStatement(sqlite3* db, const QString& sql);
    ~GuideStatement();
    GuideStatement(const GuideStatement&) = delete;
    GuideStatement& operator=(const GuideStatement&) = delete;

    // Binds by 1-based index.
    void bind(int index, qint64 value);
    void bind(int index, const QString& value);
    void bind(int index, const std::optional<QString>& value);
    // Binds each value in order from index 1: qint64/int, QString or a null QVariant.
    void bindAll(const QList<QVariant>& values);

    // Steps once: true while a row is there.
    bool step();
    // Runs to the end (for statements without rows).
    void run();
    void reset();

    qint64 integer(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs statements without parameters or rows.
void guideExec(sqlite3* db, const char* sql);

}  // namespace nuvaro
