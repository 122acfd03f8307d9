// The hand-written plural categories against ICU's CLDR rules.

#include "l10n/app_localizations.h"
#include "l10n/plural_rules.h"

#include <QTest>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

using namespace nuvaro;
using l10n::PluralCategory;

namespace {

// Compares cardinalCategory with ICU's plural rules for every supported language, one row per
// language. ICU returns the category as a keyword, so nameOf turns the enum value into the same
// spelling and the two are compared as strings. Each row stops at its first mismatch.
const char* nameOf(PluralCategory category)
{
    switch (category) {
    case PluralCategory::zero: return "zero";
    case PluralCategory::one: return "one";
    case PluralCategory::two: return "two";
    case PluralCategory::few: return "few";
    case PluralCategory::many: return "many";
    case PluralCategory::other: return "other";
    }
    // Reached only by a value outside the cases above; it equals no ICU keyword, so the comparison
    // fails.
    return "?";
}

}  // namespace

class TestPluralsIcu : public QObject {
    Q_OBJECT
private slots:
    void categoriesMatchIcu_data();
    void categoriesMatchIcu();
};

void TestPluralsIcu::categoriesMatchIcu_data()
{
    QTest::addColumn<QString>("language");
    for (const QString& code : AppLocalizations::supportedLocales())
        QTest::newRow(qPrintable(code)) << code;
}

void TestPluralsIcu::categoriesMatchIcu()
{
    QFETCH(QString, language);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language.toLatin1().constData()), status));
    QVERIFY2(U_SUCCESS(status) && rules, u_errorName(status));

    auto check = [&](qint64 n) {
        std::string expected;
        rules->select(static_cast<double>(n)).toUTF8String(expected);
        const char* actual = nameOf(l10n::cardinalCategory(language, n));
        if (expected != actual)
            QFAIL(qPrintable(u"%1 n=%2: ICU %3, ours %4"_qs.arg(language).arg(n).arg(
                QString::fromStdString(expected), QString::fromLatin1(actual))));
    };
    for (qint64 n = 0; n <= 2000; ++n) {
        check(n);
        // QFAIL inside the lambda leaves only the lambda, so the loop has to ask whether it
        // failed; otherwise one wrong rule would be reported for many numbers.
        if (QTest::currentTestFailed())
            return;
    }
    // Whole millions form a category of their own in languages such as French and Spanish, which
    // the small counts above cannot reach.
    for (qint64 k = 1; k <= 2000; ++k) {
        check(k * 1000000);
        if (QTest::currentTestFailed())
            return;
    }
    // A few large counts next to the millions.
    for (const qint64 n : {999999LL, 1000001LL, 1000011LL, 1000102LL, 2147483647LL, 10000000000LL}) {
        check(n);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestPluralsIcu)
#include "tst_plurals_icu.moc"
