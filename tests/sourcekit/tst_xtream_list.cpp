#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_list.h"
#include "support/json_identical.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>
#include <cstring>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Indexes `reply` and checks it against the general reader: the same verdict and, for a list of
// objects, the same objects. "accepted" or "refused" when they agree, else what differs.
QString verdict(const QByteArray& reply)
{
    const std::optional<Json> whole = parseJson(reply);
    // The whole-reply decoder gives what the general reader gives, whatever the reply.
    const std::optional<Json> decoded = decodeReply(reply);
    if (bool(decoded) != bool(whole) || (decoded && !identical(*decoded, *whole)))
        return QStringLiteral("the whole reply decodes otherwise");
    bool listOfObjects = whole && whole->is_array();
    if (listOfObjects)
        for (const Json& element : *whole)
            listOfObjects = listOfObjects && element.is_object();
    try {
        const XtreamList list = XtreamList::index(reply);
        if (!listOfObjects)
            return QStringLiteral("accepted a reply the reader refuses");
        if (list.size() != qsizetype(whole->size()) || list.isEmpty() != whole->empty())
            return QStringLiteral("%1 objects, the reader has %2").arg(list.size()).arg(whole->size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Json object = list.object(i);
            if (!identical(object, (*whole)[size_t(i)]))
                return QStringLiteral("object %1 differs: %2").arg(i).arg(toQString(object.dump()));
        }
        return QStringLiteral("accepted");
    } catch (const IptvException& e) {
        if (e.code() != QLatin1String("invalid_provider_response"))
            return QStringLiteral("failed with ") + e.code();
        return listOfObjects ? QStringLiteral("refused a list the reader accepts") : QStringLiteral("refused");
    }
}

}  // namespace

class TestXtreamList : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void deepNesting();
    void corpusReplies_data();
    void corpusReplies();
};

void TestXtreamList::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    auto row = [](const char* name, const QByteArray& reply, bool accepted) {
        QTest::newRow(name) << reply << accepted;
    };
    // Numbers keep their kind: unsigned, signed, real, and real when too large for an integer.
    row("integer kinds", "[{\"u\":0,\"n\":-0,\"big\":18446744073709551615,\"min\":-9223372036854775808}]", true);
    row("integers too large", "[{\"u\":18446744073709551616,\"n\":-9223372036854775809,\"l\":"
                              "123456789012345678901234567890}]",
        true);
    row("reals", "[{\"a\":1.0,\"b\":-0.0,\"c\":1.5e3,\"d\":2E-2,\"e\":1e+2,\"f\":0.1,\"g\":4.9e-324,\"h\":1e-400,"
                 "\"i\":1.7976931348623157e308}]",
        true);
    row("a real too large", "[{\"a\":1e400}]", false);
    row("an integer too large for a real", "[{\"a\":" + QByteArray(400, '9') + "}]", false);
    row("a leading zero", "[{\"a\":01}]", false);
    row("a bare point", "[{\"a\":1.}]", false);
    row("a bare exponent", "[{\"a\":1e}]", false);
    row("a plus sign", "[{\"a\":+1}]", false);
    row("a lone minus", "[{\"a\":-}]", false);
    // Strings: escapes, surrogate pairs, UTF-8 passed through.
    row("escapes", "[{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u00e9\\u20AC\",\"http:\\/\\/x\":\"a\\/b\"}]", true);
    row("a surrogate pair", "[{\"s\":\"\\ud83d\\udcfa\",\"t\":\"\\uDBFF\\uDFFF\"}]", true);
    row("a lone high surrogate", "[{\"s\":\"\\ud83dx\"}]", false);
    row("a high surrogate then another", "[{\"s\":\"\\ud83d\\ud83d\"}]", false);
    row("a lone low surrogate", "[{\"s\":\"\\udcfa\"}]", false);
    row("a short \\u", "[{\"s\":\"\\u12\"}]", false);
    row("an unknown escape", "[{\"s\":\"\\x\"}]", false);
    row("UTF-8 text", "[{\"s\":\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\xBA\xF4\x8F\xBF\xBF\"}]", true);
    row("an overlong form", "[{\"s\":\"\xC0\xAF\"}]", false);
    row("an overlong three-byte form", "[{\"s\":\"\xE0\x9F\xBF\"}]", false);
    row("an encoded surrogate", "[{\"s\":\"\xED\xA0\x80\"}]", false);
    row("above U+10FFFF", "[{\"s\":\"\xF4\x90\x80\x80\"}]", false);
    row("a cut sequence", "[{\"s\":\"\xE6\x97\"}]", false);
    row("a raw control character", "[{\"s\":\"a\tb\"}]", false);
    row("a raw NUL in a string", QByteArray("[{\"s\":\"a\0b\"}]", 12), false);
    // Keys: order kept, a repeated key keeps its first place and takes the last value.
    row("key order", "[{\"z\":1,\"a\":2,\"m\":3},{\"b\":1,\"a\":2}]", true);
    row("a repeated key", "[{\"a\":1,\"b\":2,\"a\":{\"c\":3},\"b\":4}]", true);
    {
        // Long objects (an index finds their keys) with every key repeated, one inside the other,
        // and a short object after them that reuses their keys.
        QByteArray inner = "{";
        for (int i = 0; i < 120; ++i)
            inner += (i ? ",\"" : "\"") + QByteArray::number(i % 60) + "\":" + QByteArray::number(i);
        inner += '}';
        QByteArray reply = "[{";
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 300; ++i)
                reply += ((round || i) ? ",\"k" : "\"k") + QByteArray::number((i * 7 + round) % 300) + "\":"
                    + (i == 150 ? inner : QByteArray::number(round * 1000 + i));
        reply += "},{\"k1\":1,\"k2\":2,\"k1\":3}]";
        row("long objects with repeated keys", reply, true);
    }
    // Nesting, literals, white space.
    row("nested values", "[{\"a\":[1,[2,{}],{\"b\":[]}],\"t\":true,\"f\":false,\"n\":null}]", true);
    row("white space everywhere", " \r\n\t[ {\"a\" : [ 1 , 2 ] } , { } ]\n ", true);
    row("a byte order mark", "\xEF\xBB\xBF[{\"a\":1}]", true);
    row("a broken byte order mark", "\xEF\xBB[{\"a\":1}]", false);
    row("a NUL after the list", QByteArray("[{\"a\":1}]\0[x", 12), true);
    row("a NUL inside the list", QByteArray("[{\"a\":1}\0]", 10), false);
    // Structure.
    row("a bad literal", "[{\"a\":tru}]", false);
    row("a trailing comma", "[{\"a\":1},]", false);
    row("a trailing comma in an object", "[{\"a\":1,}]", false);
    row("a missing colon", "[{\"a\" 1}]", false);
    row("a key that is not a string", "[{a:1}]", false);
    row("mismatched brackets", "[{\"a\":[1}]", false);
    row("a second document", "[{}][{}]", false);
    row("a string element", "[{},\"x\"]", false);
    row("a list element", "[[{}]]", false);
    row("an object reply", "{\"a\":{}}", false);
    row("a scalar reply", "7", false);
    row("nothing", "", false);
    row("only space", "  ", false);
    row("cut inside a string", "[{\"a\":\"xyz", false);
}

// Every row is compared with the general reader; the column only pins down the expected verdict.
void TestXtreamList::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QCOMPARE(verdict(reply), accepted ? QStringLiteral("accepted") : QStringLiteral("refused"));
}

// Deeper than the element builder goes by recursion: the objects still come back whole.
void TestXtreamList::deepNesting()
{
    const int depth = 5000;
    const QByteArray reply = "[{\"a\":" + QByteArray(depth, '[') + "{\"x\":1.5}" + QByteArray(depth, ']') + "},{\"b\":2}]";
    QCOMPARE(verdict(reply), QStringLiteral("accepted"));
    QCOMPARE(verdict("[{\"a\":" + QByteArray(depth, '[') + QByteArray(depth - 1, ']') + "}]"), QStringLiteral("refused"));
    // Deep down, a long object with every key repeated, and one after it that reuses its keys.
    QByteArray object = "{";
    for (int i = 0; i < 200; ++i)
        object += (i ? ",\"k" : "\"k") + QByteArray::number(i % 80) + "\":" + QByteArray::number(i);
    object += ",\"k3\":{\"k3\":1,\"k3\":2}}";
    QCOMPARE(verdict("[{\"a\":" + QByteArray(300, '[') + object + ',' + object + QByteArray(300, ']') + "}]"),
             QStringLiteral("accepted"));
}

void TestXtreamList::corpusReplies_data()
{
    QTest::addColumn<QString>("path");
    const QString root = corpusDir();
    for (const QString& folder : {QStringLiteral("go.xtream-codes"), QStringLiteral("panelr-for-iptvboss"),
                                 QStringLiteral("xc-vod-dl")})
        for (const QString& path : corpusFiles(QStringLiteral("xtream/") + folder, {QStringLiteral("*.json")}))
            QTest::newRow(qPrintable(path.mid(root.size() + 1))) << path;
}

// Real replies decode to what the general reader gives; replies that are objects are checked
// inside a list of their own.
void TestXtreamList::corpusReplies()
{
    NUVARO_REQUIRE_CORPUS();
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray reply = file.readAll();
    const std::optional<Json> whole = parseJson(reply);
    QVERIFY(whole);
    QCOMPARE(verdict(reply), whole->is_array() ? QStringLiteral("accepted") : QStringLiteral("refused"));
    if (whole->is_object())
        QCOMPARE(verdict("[" + reply + "," + reply + "]"), QStringLiteral("accepted"));
}

QTEST_GUILESS_MAIN(TestXtreamList)
#include "tst_xtream_list.moc"
