#pragma once
// Rules over group (category) names: adult groups, the country or language of a group, the
// display order of a page's groups, the viewer's country and the Swedish live channel order.
// All pure and synchronous.

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

namespace nuvaro {

// Builds a pattern that is matched against a category or title name (optimised, with the extra
// options). Every such pattern reads the name as Unicode text: \s is any white space (a no-break
// or ideographic space is a blank like any other) and \w, \d and \b are Unicode-aware too, so a
// pattern that means ASCII only spells it out ([0-9], explicit ASCII boundaries).
QRegularExpression namePattern(const QString& pattern,
                               QRegularExpression::PatternOptions extra = QRegularExpression::NoPatternOption);

bool adultCategory(const QString& name);
int categoryRank(const QString& name, const QString& country, const std::optional<QString>& kind);
std::optional<QString> categoryCountry(const QString& name);
QStringList orderCategories(const QStringList& groups, const QString& country, const std::optional<QString>& kind,
                            const QSet<QString>& pinned, const QMap<QString, qint64>& usage);
QString preferredCountry(const QString& setting, const std::optional<QString>& region, const QString& language);
// An ORDER BY expression over the column name, without bound values.
const QString& swedishLiveChannelOrderSql();
// The value of that expression for one name (UTF-8), computed without SQLite.
int swedishLiveChannelRank(std::string_view utf8Name);
// The rank of every name that is none of the main Swedish channels (the highest rank).
int swedishOtherLiveChannelRank();

namespace category_detail {
QString words(const QString& name);
bool matches(const QString& name, const QString& word);
bool foreignLanguage(const QString& name);
bool isCountryName(const QString& name, const QString& country);
}  // namespace category_detail

}  // namespace nuvaro
