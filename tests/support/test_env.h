#pragma once
// Small helpers shared by the tests.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

namespace nuvaro::test {

// A fresh data folder for one test; NUVARO_DATA_DIR points at it while the object lives.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// Runs the event loop until the predicate holds or the time is up; returns the predicate.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Runs a task to completion on the current thread's event loop and returns its result;
// a failure thrown by the task is rethrown here (QCoro's waitFor alone never returns from a task
// that throws).
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<T> value;
    auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr* error, std::optional<T>* out) -> QCoro::Task<> {
        try {
            out->emplace(co_await std::move(inner));
        } catch (...) {
            *error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), &failure, &value));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<> inner, std::exception_ptr* error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

// The shared corpus of real-world files; empty when it is not there.
QString corpusDir();
// Files of the corpus below `subdir` matching the name filters, in a stable order. Folders whose
// files come from other player applications are never read: m3u/iptvnator,
// xtream/alessiocastro-iptv-webapp and xtream/xstreamflex.
QStringList corpusFiles(const QString& subdir, const QStringList& nameFilters);
bool isExcludedCorpusPath(const QString& path);
// Skips the current test when the corpus folder is absent.
#define NUVARO_REQUIRE_CORPUS()                                             \
    do {                                                                    \
        if (::nuvaro::test::corpusDir().isEmpty())                          \
            QSKIP("the shared corpus folder is not present");               \
    } while (0)

// Resident memory of this process in bytes.
qint64 currentRss();
qint64 peakRss();

// A path inside the source tree (tests/fixtures/... and the like).
QString sourcePath(const QString& relative);

// Where tests keep pictures for a person to look at (window grabs): $NUVARO_TEST_ARTIFACTS,
// else test-artifacts/ in the build folder. The folder exists when this returns.
QString artifactsDir();

}  // namespace nuvaro::test
