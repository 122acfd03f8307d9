/*
 * Turns the compiled catalogue into the texts of one language. Each language class hands its own
 * table to the base class through the virtual catalogue(), and the base class reads constant texts
 * from it or joins the pieces of a form. Locale names are cut by localeParts and reduced by
 * canonicalLanguageCode, which the support check, the table lookup and the first-language choice
 * share. A language has to appear in supportedLocales, the class macro list,
 * lookupAppLocalizations and appLanguages alike, because nothing here derives one from another.
 */
#include "l10n/app_localizations.h"

#include "l10n/plural_rules.h"

#include <algorithm>

namespace nuvaro {

namespace {

// Compares codes exactly, and a code without a catalogue is undefined behaviour rather than an
// error, so only the fixed codes of the language classes may come here.
const l10n::LanguageCatalogue& catalogueFor(QStringView code)
{
    for (const auto& catalogue : l10n::allCatalogues())
        if (catalogue.code == code)
            return catalogue;
    // Every language class has its file; the build fails otherwise (see texts/ and sources.cmake).
    Q_UNREACHABLE();
}

// Splits at both separators, so "zh-Hant_TW" gives "zh", "Hant" and "TW". The parts are views into
// the caller's string and must not outlive it.
QList<QStringView> localeParts(QStringView locale)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    // The index runs one past the last character so that the end closes the final part too. Empty
    // input therefore gives one empty part, not an empty list.
    for (qsizetype i = 0; i <= locale.size(); ++i) {
        if (i == locale.size() || locale[i] == u'_' || locale[i] == u'-') {
            parts.append(locale.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

AppLocalizations::AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}

QString AppLocalizations::text(l10n::TextKey key) const
{
    // fromRawData points at the characters without copying them, which holds only while the
    // catalogue's storage stays alive.
    const QStringView view = catalogue().text(key);
    return QString::fromRawData(reinterpret_cast<const QChar*>(view.utf16()), view.size());
}

std::optional<QString> AppLocalizations::text(QStringView keyName) const
{
    const auto names = l10n::keyNamesSorted();
    // The binary search relies on the names being sorted by this same comparison. It returns the
    // first name not less than the wanted one, hence the equality test that follows.
    const auto found = std::lower_bound(names.begin(), names.end(), keyName,
                                        [](const l10n::KeyName& entry, QStringView name) { return entry.name < name; });
    if (found == names.end() || found->name != keyName)
        return std::nullopt;
    return text(found->key);
}

// Joins the form's pieces in order. A piece's argument number indexes args without a range check,
// so a caller must pass at least as many values as the templates refer to.
QString AppLocalizations::format(l10n::Operation op, l10n::PluralCategory slot, std::initializer_list<QString> args) const
{
    const l10n::Form& form = catalogue().form(op, slot);
    QString out;
    for (int i = 0; i < form.count; ++i) {
        const l10n::FormPiece& piece = form.pieces[i];
        if (piece.argument < 0)
            out += piece.text;
        else
            out += *(args.begin() + piece.argument);
    }
    return out;
}

QString AppLocalizations::aboutVersion(const QString& version) const
{
    return format(l10n::Operation::aboutVersion, l10n::PluralCategory::other, {version});
}

QString AppLocalizations::channelsCount(qint64 count) const
{
    // The zero category is number 0, so this address is the start of the operation's six
    // consecutive forms, and the plural choice can look at all of them.
    const l10n::Form* forms = &catalogue().form(l10n::Operation::channelsCount, l10n::PluralCategory::zero);
    const l10n::PluralCategory slot = l10n::choosePluralForm(localeName_, count, forms);
    return format(l10n::Operation::channelsCount, slot, {QString::number(count)});
}

QString AppLocalizations::cloudImportItems(qint64 count) const
{
    // The `other` form serves every count here, so 1 and 5 get the same wording around the number.
    return format(l10n::Operation::cloudImportItems, l10n::PluralCategory::other, {QString::number(count)});
}

QString AppLocalizations::cloudImportProgress(const QString& name, qint64 index, qint64 total) const
{
    return format(l10n::Operation::cloudImportProgress, l10n::PluralCategory::other,
                  {name, QString::number(index), QString::number(total)});
}

QString AppLocalizations::episodeLabel(qint64 season, qint64 episode) const
{
    // The order of this list sets the argument numbers: season is 0 and episode is 1. Swapping
    // them would swap the numbers in every language.
    return format(l10n::Operation::episodeLabel, l10n::PluralCategory::other,
                  {QString::number(season), QString::number(episode)});
}

QString AppLocalizations::pairValid(const QString& remaining) const
{
    return format(l10n::Operation::pairValid, l10n::PluralCategory::other, {remaining});
}

QString AppLocalizations::resumeQuestionBody(const QString& position) const
{
    return format(l10n::Operation::resumeQuestionBody, l10n::PluralCategory::other, {position});
}

QString AppLocalizations::seasonLabel(qint64 season) const
{
    return format(l10n::Operation::seasonLabel, l10n::PluralCategory::other, {QString::number(season)});
}

QString AppLocalizations::updateBody(const QString& version) const
{
    return format(l10n::Operation::updateBody, l10n::PluralCategory::other, {version});
}

const QStringList& AppLocalizations::supportedLocales()
{
    static const QStringList locales = {u"ar"_qs, u"da"_qs, u"de"_qs, u"en"_qs, u"es"_qs, u"fi"_qs, u"fr"_qs,
                                        u"is"_qs, u"it"_qs, u"nb"_qs, u"pl"_qs, u"sv"_qs, u"zh"_qs};
    return locales;
}

// The comparison is case-sensitive and knows no Norwegian aliases: "sv_SE" is supported, while
// "SV" and "no" are not.
bool AppLocalizations::isSupported(QStringView locale)
{
    return supportedLocales().contains(canonicalLanguageCode(locale));
}

// One code literal gives both the locale name and the catalogue, so the two cannot disagree. It
// must be a literal, since u"" joins with it to form a UTF-16 string. The static reference limits
// the search to the first call for each class.
#define NUVARO_L10N_LANGUAGE(Class, code)                                                   \
    Class::Class() : AppLocalizations(QStringLiteral(code)) {}                              \
    const l10n::LanguageCatalogue& Class::catalogue() const                                 \
    {                                                                                       \
        static const l10n::LanguageCatalogue& table = catalogueFor(u"" code);               \
        return table;                                                                       \
    }
NUVARO_L10N_LANGUAGE(AppLocalizationsAr, "ar")
NUVARO_L10N_LANGUAGE(AppLocalizationsDa, "da")
NUVARO_L10N_LANGUAGE(AppLocalizationsDe, "de")
NUVARO_L10N_LANGUAGE(AppLocalizationsEn, "en")
NUVARO_L10N_LANGUAGE(AppLocalizationsEs, "es")
NUVARO_L10N_LANGUAGE(AppLocalizationsFi, "fi")
NUVARO_L10N_LANGUAGE(AppLocalizationsFr, "fr")
NUVARO_L10N_LANGUAGE(AppLocalizationsIs, "is")
NUVARO_L10N_LANGUAGE(AppLocalizationsIt, "it")
NUVARO_L10N_LANGUAGE(AppLocalizationsNb, "nb")
NUVARO_L10N_LANGUAGE(AppLocalizationsPl, "pl")
NUVARO_L10N_LANGUAGE(AppLocalizationsSv, "sv")
NUVARO_L10N_LANGUAGE(AppLocalizationsZh, "zh")
#undef NUVARO_L10N_LANGUAGE

namespace {

// Rebuilds the locale name for the error message with the language replaced by its canonical code
// and underscores between the parts: "iw-IL" becomes "he_IL".
QString localeText(QStringView locale)
{
    QList<QStringView> parts = localeParts(locale);
    QStringList codes{canonicalLanguageCode(locale)};
    for (qsizetype i = 1; i < parts.size(); ++i)
        codes.append(parts[i].toString());
    return codes.join(u'_');
}

}  // namespace

// message_ has to be declared before messageUtf8_, which is made from it. Keeping the UTF-8 copy
// lets what() return a pointer that stays valid as long as the exception does.
UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : CodedError(u"unsupported_locale"_qs),
      message_(u"AppLocalizations.delegate failed to load unsupported locale \""_qs + locale
               + u"\". Ask isSupported before loading a table, or add the language's texts to the catalogue."_qs),
      messageUtf8_(message_.toStdString())
{
}

// Each call makes a new object that the caller owns. "no" and "nn" are not read as "nb" here and
// throw, so device locales should pass through pickLanguage first.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView locale)
{
    const QString code = canonicalLanguageCode(locale);
    if (code == u"ar")
        return std::make_unique<AppLocalizationsAr>();
    if (code == u"da")
        return std::make_unique<AppLocalizationsDa>();
    if (code == u"de")
        return std::make_unique<AppLocalizationsDe>();
    if (code == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (code == u"es")
        return std::make_unique<AppLocalizationsEs>();
    if (code == u"fi")
        return std::make_unique<AppLocalizationsFi>();
    if (code == u"fr")
        return std::make_unique<AppLocalizationsFr>();
    if (code == u"is")
        return std::make_unique<AppLocalizationsIs>();
    if (code == u"it")
        return std::make_unique<AppLocalizationsIt>();
    if (code == u"nb")
        return std::make_unique<AppLocalizationsNb>();
    if (code == u"pl")
        return std::make_unique<AppLocalizationsPl>();
    if (code == u"sv")
        return std::make_unique<AppLocalizationsSv>();
    if (code == u"zh")
        return std::make_unique<AppLocalizationsZh>();
    throw UnsupportedLocaleError(localeText(locale));
}

// Keeps the first part in its original case, so "iw-IL" gives "he" but "IW" stays "IW". An empty
// locale gives an empty code.
QString canonicalLanguageCode(QStringView locale)
{
    const QList<QStringView> parts = localeParts(locale);
    const QStringView language = parts.isEmpty() ? QStringView() : parts.front();
    // Deprecated two-letter codes of the language subtag registry and their preferred values.
    static constexpr std::pair<QStringView, QStringView> deprecated[] = {
        {u"in", u"id"}, {u"iw", u"he"}, {u"ji", u"yi"}, {u"jw", u"jv"}, {u"mo", u"ro"}};
    for (const auto& [old, preferred] : deprecated)
        if (language == old)
            return preferred.toString();
    return language.toString();
}

const QList<AppLanguage>& appLanguages()
{
    static const QList<AppLanguage> languages = {
        {u"sv"_qs, u"Svenska"_qs}, {u"en"_qs, u"English"_qs},  {u"de"_qs, u"Deutsch"_qs},
        {u"es"_qs, u"Español"_qs}, {u"fr"_qs, u"Français"_qs}, {u"pl"_qs, u"Polski"_qs},
        {u"it"_qs, u"Italiano"_qs}, {u"ar"_qs, u"العربية"_qs},  {u"nb"_qs, u"Norsk"_qs},
        {u"da"_qs, u"Dansk"_qs},   {u"fi"_qs, u"Suomi"_qs},    {u"is"_qs, u"Íslenska"_qs},
        {u"zh"_qs, u"中文"_qs},
    };
    return languages;
}

// Takes a bare code, not a locale name: "sv" gives "Svenska", but "sv_SE" falls through to
// "English".
QString appLanguageName(QStringView code)
{
    for (const AppLanguage& language : appLanguages())
        if (language.code == code)
            return language.name;
    return u"English"_qs;
}

// The order of the preferences decides, not that of the supported codes. With "pt_BR", "nn_NO",
// "de" preferred and "de", "nb" supported, "pt" is passed over and "nn" becomes "nb", which is
// returned before "de" is looked at.
QString pickLanguage(const QStringList& preferredLocales, const QStringList& supportedCodes)
{
    for (const QString& locale : preferredLocales) {
        QString code = canonicalLanguageCode(locale);
        // The aliases are replaced before the membership test, so a supported list must name "nb"
        // to match any of the three.
        if (code == u"no" || code == u"nn")
            code = u"nb"_qs;
        if (supportedCodes.contains(code, Qt::CaseSensitive))
            return code;
    }
    // Returned without looking at supportedCodes, so the result can be "en" even when that list is
    // empty or lacks it.
    return u"en"_qs;
}

}  // namespace nuvaro
