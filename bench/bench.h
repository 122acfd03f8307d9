#pragma once
// Benchmark cases of nuvaro-bench. A case registers itself with NUVARO_BENCH_CASE and reports
// its figures with report(), printed as "bench <case> <metric> <value> <unit>".

#include <QString>
#include <QStringList>
#include <functional>

namespace nuvaro::bench {

struct Options {
    QString caseName;
    QString inputFile;  // --input FILE: measure this file instead of generated data
    QStringList extra;  // further arguments for the case
};

using CaseFunction = std::function<int(const Options&)>;

bool registerCase(const QString& name, CaseFunction fn);

void report(const QString& caseName, const QString& metric, double value, const QString& unit);

// Resident memory of the process now and its peak so far, in bytes (from /proc/self/status).
qint64 currentRss();
qint64 peakRss();
// Resets the peak counter (writes 5 to /proc/self/clear_refs); returns false when unsupported.
bool resetPeakRss();

// Seconds of a monotonic clock.
double nowSeconds();

}  // namespace nuvaro::bench

#define NUVARO_BENCH_CONCAT2(a, b) a##b
#define NUVARO_BENCH_CONCAT(a, b) NUVARO_BENCH_CONCAT2(a, b)
#define NUVARO_BENCH_CASE(name, fn) \
    static const bool NUVARO_BENCH_CONCAT(nuvaroBenchCase_, __LINE__) = ::nuvaro::bench::registerCase(QStringLiteral(name), fn)
