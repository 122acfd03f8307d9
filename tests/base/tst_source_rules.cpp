// Rules of the code base that the compiler does not enforce.
//
// g++ 12 destroys a lambda's by-value captures twice when the lambda is a temporary inside a
// co_await expression (e.g. `co_await executor.run([name] { ... })`): a captured QString or
// shared pointer is then released twice. Build the awaitable first and await the local:
//     auto job = executor.run([name] { ... });
//     co_await job;
// Captures by reference ([&], [&x], [this]) are not affected.
//
// QCoro's promise moves from an lvalue given to co_return (its return_value(U&&) calls
// std::move), so `co_return member_;` empties the member. Copy to a local and return that.

#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The statement that starts at `from` (a "co_await"), up to its ';' outside any brackets.
QString statementAt(const QString& text, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        if (depth < 0 || (depth == 0 && c == u';'))
            return text.mid(from, i - from);
    }
    return text.mid(from);
}

// The text with comments blanked out (line breaks kept), so that prose is not read as code.
QString withoutComments(const QString& text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = u' ';
            } else if (c == u'"') {
                state = String;
            } else if (c == u'\'') {
                state = Char;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case String:
        case Char:
            if (c == u'\\')
                ++i;
            else if ((state == String && c == u'"') || (state == Char && c == u'\''))
                state = Code;
            else if (c == u'\n')
                state = Code;
            break;
        }
    }
    return out;
}

bool captureIsByReference(const QString& capture)
{
    for (QString item : capture.split(u',')) {
        item = item.trimmed();
        if (item.isEmpty() || item == QLatin1String("&") || item == QLatin1String("this"))
            continue;
        if (item.startsWith(u'&') && !item.contains(u'='))
            continue;
        return false;
    }
    return true;
}

// "file:line: statement" for every co_await statement holding a lambda that copies captures.
QStringList findCopyingLambdasInAwaits(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = withoutComments(QString::fromUtf8(f.readAll()));
    static const QRegularExpression awaitWord(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression lambda(QStringLiteral("\\[([^\\[\\]]*)\\]\\s*(\\(|\\{|mutable\\b)"));
    QStringList found;
    auto it = awaitWord.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString statement = statementAt(text, m.capturedStart());
        auto lambdas = lambda.globalMatch(statement);
        while (lambdas.hasNext()) {
            const auto l = lambdas.next();
            // An index expression like a[i] followed by '(' is rare in awaits; require a capture
            // list position: after '(' or ',' or at the start of an argument.
            const qsizetype before = l.capturedStart() - 1;
            QChar prev = u' ';
            for (qsizetype k = before; k >= 0; --k) {
                if (!statement[k].isSpace()) {
                    prev = statement[k];
                    break;
                }
            }
            if (prev != u'(' && prev != u',' && prev != u'=' && prev != u'{')
                continue;
            if (!captureIsByReference(l.captured(1))) {
                const int line = int(text.left(m.capturedStart()).count(u'\n')) + 1;
                found << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(statement.simplified().left(120));
            }
        }
    }
    return found;
}

}  // namespace

// "file:line: statement" for every co_return of a data member (names end in '_').
QStringList findMemberReturns(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = withoutComments(QString::fromUtf8(f.readAll()));
    static const QRegularExpression memberReturn(QStringLiteral("\\bco_return\\s+(this->)?[A-Za-z_][A-Za-z0-9_]*_\\s*;"));
    QStringList found;
    auto it = memberReturn.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int line = int(text.left(m.capturedStart()).count(u'\n')) + 1;
        found << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(m.captured(0));
    }
    return found;
}

QStringList sourceFiles()
{
    QStringList files;
    for (const char* folder : {"src", "tests", "bench"}) {
        QDirIterator it(nuvaro::test::sourcePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String("tst_source_rules.cpp")))
                files << path;
        }
    }
    return files;
}

class TestSourceRules : public QObject {
    Q_OBJECT
private slots:
    void detectorFindsTheHazard();
    void noCopyingLambdaInsideAwait();
    void noMemberMovedOutByCoReturn();
};

void TestSourceRules::noMemberMovedOutByCoReturn()
{
    QTemporaryDir dir;
    const QString sample = dir.filePath(QStringLiteral("sample.cpp"));
    QFile f(sample);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("QCoro::Task<QString> a() { co_return name_; }\nQCoro::Task<QString> b() { const QString n = name_; co_return n; }\n");
    f.close();
    QCOMPARE(findMemberReturns(sample).size(), 1);

    QStringList found;
    for (const QString& path : sourceFiles())
        found << findMemberReturns(path);
    if (!found.isEmpty())
        qWarning().noquote() << "co_return of a data member moves it out (copy to a local first):\n" << found.join(u'\n');
    QVERIFY(found.isEmpty());
}

void TestSourceRules::detectorFindsTheHazard()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.cpp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("QCoro::Task<> a() { co_await ex.run([name] { use(name); }); }\n"
            "QCoro::Task<> b() { co_await ex.run([&] { use(name); }); co_await ex.run([this, &n] { x(); }); }\n"
            "QCoro::Task<> c() { auto job = ex.run([name] { use(name); }); co_await job; }\n"
            "QCoro::Task<> d() { const int v = co_await runOnWorker([s = std::move(s)]() mutable { return 1; }); }\n");
    f.close();
    const QStringList found = findCopyingLambdasInAwaits(path);
    QCOMPARE(found.size(), 2);
    QVERIFY(found[0].contains(QLatin1String(":1:")));
    QVERIFY(found[1].contains(QLatin1String(":4:")));
}

void TestSourceRules::noCopyingLambdaInsideAwait()
{
    QStringList found;
    for (const QString& path : sourceFiles())
        found << findCopyingLambdasInAwaits(path);
    if (!found.isEmpty())
        qWarning().noquote() << "lambdas with copied captures inside co_await (bind the awaitable to a local first):\n"
                             << found.join(u'\n');
    QVERIFY(found.isEmpty());
}

QTEST_GUILESS_MAIN(TestSourceRules)
#include "tst_source_rules.moc"
