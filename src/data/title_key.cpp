#include "data/title_key.h"

#include "data/category_policy.h"
#include "data/library_store.h"

#include <QRegularExpression>
#include <QSet>

namespace nuvaro {

namespace {

// The patterns are compiled once per thread that matches titles (the import pipeline runs on
// workers), so no compiled pattern is ever shared between threads.
struct TitlePatterns {
    // Built as name patterns: \s is any Unicode white space; digits are spelled out so that only
    // 0–9 count.
    QRegularExpression year = namePattern(QStringLiteral("[\\(\\[]\\s*((?:19|20)[0-9]{2})\\s*[\\)\\]]"));
    QRegularExpression brackets = namePattern(QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)"));
    QRegularExpression prefix = namePattern(QStringLiteral("^\\s*[a-z]{2,3}\\s*[-|:]\\s+"));
    // Whole words by the ASCII word boundary, spelled out: a tag next to "é" still counts as a
    // whole word, a tag inside an ASCII word does not.
    QRegularExpression tags = namePattern(QStringLiteral(
        "(?<![A-Za-z0-9_])(4k|uhd|fhd|hd|sd|hdr|hdr10|dv|2160p|1080p|720p|480p|x265|hevc|h265|multi[ -]?sub|"
        "multi[ -]?audio|dubbed|subbed|sub|dual)(?![A-Za-z0-9_])"));
    QRegularExpression separators = namePattern(QStringLiteral("[^\\p{L}\\p{N}]+"));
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

int SiblingMetadata::score(const MediaMetadata& m)
{
    return (m.plot() ? 4 : 0) + (m.backdrop() ? 2 : 0) + (m.cast() ? 1 : 0) + (m.genre() ? 1 : 0) +
           (m.rating() ? 1 : 0) + (m.year() ? 1 : 0);
}

MediaMetadata SiblingMetadata::best(const LibraryChannel& entry, const MediaMetadata& metadata,
                                    const QList<LibraryChannel>& candidates)
{
    const TitleKey own = titleKey(entry.name);
    MediaMetadata best = metadata;
    int bestScore = score(metadata);
    for (const LibraryChannel& candidate : candidates) {
        if (candidate.id == entry.id)
            continue;
        const TitleKey other = titleKey(candidate.name);
        if (other.key != own.key)
            continue;
        QSet<int> years;
        for (const std::optional<int>& y : {own.year, other.year, metadata.year(), candidate.metadata.year()})
            if (y)
                years.insert(*y);
        if (years.size() >= 2)
            continue;
        // Always merged into the given value, so the result borrows from one sibling only.
        const MediaMetadata merged = candidate.metadata.merge(metadata);
        const int mergedScore = score(merged);
        if (mergedScore > bestScore) {
            best = merged;
            bestScore = mergedScore;
        }
    }
    return best;
}

QCoro::Task<MediaMetadata> SiblingMetadata::withSiblingMetadata(LibraryStore& store, LibraryChannel entry,
                                                                MediaMetadata metadata)
{
    if (metadata.plot() && metadata.backdrop() && metadata.genre())
        co_return metadata;
    const TitleKey key = titleKey(entry.name);
    if (key.key.size() < 2)
        co_return metadata;
    const QString firstWord = key.key.section(u' ', 0, 0);
    auto querying = store.channels(ChannelQuery{.includeAdult = true,
                                                .kind = entry.kind,
                                                .limit = 60,
                                                .search = firstWord,
                                                .sourceId = entry.sourceId});
    const QList<LibraryChannel> candidates = co_await querying;
    co_return best(entry, metadata, candidates);
}

}  // namespace nuvaro
