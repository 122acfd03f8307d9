// nuvaro-bench [--help] [--list] [--input FILE] [CASE…]: runs the named cases, or all of them.

#include "bench.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextStream>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <map>

namespace nuvaro::bench {

namespace {
// Keeps the benchmark cases in a map by name and runs the chosen ones one after another in a
// single process. registerCase() fills the map, which has to happen before main() reads it. main()
// then passes one shared Options object to runCase() for each known name, with caseName set anew.
// Cases print their figures with report() and can read memory and time through the other functions
// here. The exit status is 0 when no case failed and no name was unknown.
std::map<QString, CaseFunction>& cases()
{
    // Built on the first call, so a static initialiser in another file can register a case
    // whatever the order of initialisation. The map sorts by name, which is also the order of a
    // full run.
    static std::map<QString, CaseFunction> all;
    return all;
}

// From "VmRSS:  20480 kB" the value is "20480 kB", its first word 20480 and the result 20971520
// bytes. An unreadable file or a missing field gives -1.
qint64 statusField(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(field);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            const QByteArray value = line.mid(prefix.size()).trimmed();
            return value.split(' ').first().toLongLong() * 1024;
        }
    }
    return -1;
}
}  // namespace

bool registerCase(const QString& name, CaseFunction fn)
{
    cases()[name] = std::move(fn);
    return true;
}

void report(const QString& caseName, const QString& metric, double value, const QString& unit)
{
    // Larger values get fewer decimals: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
    QString number = QString::number(value, 'f', value >= 100 ? 0 : (value >= 10 ? 1 : 2));
    std::printf("bench %s %s %s %s\n", qPrintable(caseName), qPrintable(metric), qPrintable(number), qPrintable(unit));
    std::fflush(stdout);
}

qint64 currentRss() { return statusField("VmRSS:"); }
qint64 peakRss() { return statusField("VmHWM:"); }

// Writing 5 to this file makes Linux set the peak resident size back to the current one, so
// peakRss() then covers what follows.
bool resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("5") == 1;
}

// Runs one case; a failure it throws ends the case, not the program, and is reported by its code.
int runCase(const CaseFunction& fn, const Options& options)
{
    try {
        return fn(options);
    } catch (const CodedError& e) {
        std::fprintf(stderr, "nuvaro-bench: case %s failed with code %s\n", qPrintable(options.caseName),
                     qPrintable(e.code()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nuvaro-bench: case %s failed: %s\n", qPrintable(options.caseName), e.what());
    } catch (...) {
        std::fprintf(stderr, "nuvaro-bench: case %s failed with an unknown exception\n", qPrintable(options.caseName));
    }
    return 1;
}

double nowSeconds()
{
    using namespace std::chrono;
    // The steady clock ignores changes of the system time. Its zero is arbitrary, so use
    // differences of two readings.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace nuvaro::bench

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Qt needs this attribute before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // QGuiApplication takes the locale from the environment and libmpv needs the C numeric locale,
    // so this has to come after it.
    std::setlocale(LC_NUMERIC, "C");
    using namespace nuvaro::bench;

    QStringList names;
    Options options;
    bool list = false;
    bool help = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // Other words that start with "--" go to extra for the cases to read, such as --hidden; so
        // does "--input" as the last word.
        if (args[i] == QLatin1String("--list"))
            list = true;
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            help = true;
        else if (args[i] == QLatin1String("--input") && i + 1 < args.size())
            options.inputFile = args[++i];
        else if (args[i].startsWith(QLatin1String("--")))
            options.extra << args[i];
        else
            names << args[i];
    }

    auto& all = nuvaro::bench::cases();
    if (help) {
        std::printf("usage: nuvaro-bench [--list] [--input FILE] [CASE...]\n"
                    "Runs the named cases, or all of them, and prints \"bench <case> <metric> <value> <unit>\".\n"
                    "  --list        print the names of the cases and exit\n"
                    "  --input FILE  measure this file instead of generated data\n"
                    "cases:\n");
        for (const auto& [name, fn] : all)
            std::printf("  %s\n", qPrintable(name));
        return 0;
    }
    if (list) {
        for (const auto& [name, fn] : all)
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (names.isEmpty())
        for (const auto& [name, fn] : all)
            names << name;

    int failures = 0;
    for (const QString& name : names) {
        // find() rather than [], which would add an empty case under an unknown name.
        auto it = all.find(name);
        if (it == all.end()) {
            std::fprintf(stderr, "nuvaro-bench: no case named %s\n", qPrintable(name));
            ++failures;
            continue;
        }
        options.caseName = name;
        if (runCase(it->second, options) != 0) {
            std::fprintf(stderr, "nuvaro-bench: case %s failed\n", qPrintable(name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
