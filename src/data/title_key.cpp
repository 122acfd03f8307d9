#include "data/title_key.h"

#include <QRegularExpression>

namespace nuvaro {

namespace {

// The patterns are compiled once per thread that matches titles (the import pipeline runs on
// workers), so no compiled pattern is ever shared between threads.
struct TitlePatterns {
    // \s as any Unicode white space; digits spelled out so that only 0–9 count.
    QRegularExpression year{QStringLiteral("[\\(\\[]\\s*((?:19|20)[0-9]{2})\\s*[\\)\\]]"),
                            QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression brackets{QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)")};
    QRegularExpression prefix{QStringLiteral("^\\s*[a-z]{2,3}\\s*[-|:]\\s+"),
                              QRegularExpression::UseUnicodePropertiesOption};
    // Without Unicode properties \b is the ASCII word boundary: a tag next to "é" still counts
    // as a whole word, a tag inside an ASCII word does not.
    QRegularExpression tags{QStringLiteral(
        "\\b(4k|uhd|fhd|hd|sd|hdr|hdr10|dv|2160p|1080p|720p|480p|x265|hevc|h265|multi[ -]?sub|"
        "multi[ -]?audio|dubbed|subbed|sub|dual)\\b")};
    QRegularExpression separators{QStringLiteral("[^\\p{L}\\p{N}]+")};

    TitlePatterns()
    {
        for (QRegularExpression* p : {&year, &brackets, &prefix, &tags, &separators})
            p->optimize();
    }
};

const TitlePatterns& patterns()
{
    thread_local const TitlePatterns instance;
    return instance;
}

}  // namespace

TitleKey titleKey(const QString& name)
{
    const TitlePatterns& p = patterns();
    QString text = name.toLower();

    TitleKey result;
    const QRegularExpressionMatch year = p.year.match(text);
    if (year.hasMatch())
        result.year = year.capturedView(1).toInt();

    text.replace(p.brackets, QStringLiteral(" "));
    const QRegularExpressionMatch prefix = p.prefix.match(text);
    if (prefix.hasMatch())
        text.remove(prefix.capturedStart(), prefix.capturedLength());
    text.replace(p.tags, QStringLiteral(" "));
    text.replace(p.separators, QStringLiteral(" "));
    result.key = text.trimmed();
    return result;
}

}  // namespace nuvaro
