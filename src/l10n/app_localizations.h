#pragma once
// The localised texts of one language, the language list and the choice of a first language.
//
// C++ reads a text through its getter (`texts.addPlaylist()`), by key (`texts.text(l10n::TextKey::live)`)
// or by name (`texts.text(u"live")`). Screens in QML read them through the `L10n` object
// (localized_texts.h). A key that is a C++ keyword takes a trailing underscore in C++ (`delete_()`).
//
// The texts come from src/l10n/texts/<code>.json, compiled into the library at build time. English
// defines the keys; a new key goes into en.json first, then into the other files. "{site}" in a text
// stands for the service web site's host name (the NUVARO_SERVICE_SITE build setting); a formatting
// operation is a template with "{parameter}" marks, and channelsCount an object of plural forms.

#include "base/errors.h"
#include "l10n/catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

class QObject;

namespace nuvaro {

// The text table of one language. Immutable; shared freely (a dialog may keep the table it showed).
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // The table's language code: "ar", "da", "de", "en", "es", "fi", "fr", "is", "it", "nb", "pl", "sv"
    // or "zh". The plural choice of channelsCount uses it.
    const QString& localeName() const { return localeName_; }

    // A constant text by key: no formatting, no allocation (the text refers to the compiled table).
    QString text(l10n::TextKey key) const;
    // A constant text by key name ("addPlaylist"); nothing for a name that is no text key.
    std::optional<QString> text(QStringView keyName) const;

#define NUVARO_L10N_GETTER(ident) \
    QString ident() const { return text(l10n::TextKey::ident); }
    NUVARO_L10N_TEXT_KEYS(NUVARO_L10N_GETTER)
#undef NUVARO_L10N_GETTER

    // The formatting operations. Integers are written in decimal with the digits 0 to 9, a leading
    // minus sign when negative and no grouping, in every language.
    QString aboutVersion(const QString& version) const;
    QString channelsCount(qint64 count) const;
    QString cloudImportItems(qint64 count) const;
    QString cloudImportProgress(const QString& name, qint64 index, qint64 total) const;
    QString episodeLabel(qint64 season, qint64 episode) const;
    QString pairValid(const QString& remaining) const;
    QString resumeQuestionBody(const QString& position) const;
    QString seasonLabel(qint64 season) const;
    QString updateBody(const QString& version) const;

    // The table of the localisation scope of a QML object: the current table of the `L10n` object of
    // the object's engine; null for an object outside any engine.
    static std::shared_ptr<const AppLocalizations> of(const QObject* uiObject);

    // The thirteen language-only locales, in code order: ar, da, de, en, es, fi, fr, is, it, nb, pl, sv, zh.
    static const QStringList& supportedLocales();
    // True when the canonical language code of the locale is one of supportedLocales.
    static bool isSupported(QStringView locale);

protected:
    explicit AppLocalizations(QString localeName);
    virtual const l10n::LanguageCatalogue& catalogue() const = 0;

private:
    QString format(l10n::Operation op, l10n::PluralCategory slot, std::initializer_list<QString> args) const;

    QString localeName_;
};

#define NUVARO_L10N_LANGUAGE(Class)                                  \
    class Class final : public AppLocalizations {                    \
    public:                                                          \
        Class();                                                     \
                                                                     \
    protected:                                                       \
        const l10n::LanguageCatalogue& catalogue() const override;   \
    };
NUVARO_L10N_LANGUAGE(AppLocalizationsAr)
NUVARO_L10N_LANGUAGE(AppLocalizationsDa)
NUVARO_L10N_LANGUAGE(AppLocalizationsDe)
NUVARO_L10N_LANGUAGE(AppLocalizationsEn)
NUVARO_L10N_LANGUAGE(AppLocalizationsEs)
NUVARO_L10N_LANGUAGE(AppLocalizationsFi)
NUVARO_L10N_LANGUAGE(AppLocalizationsFr)
NUVARO_L10N_LANGUAGE(AppLocalizationsIs)
NUVARO_L10N_LANGUAGE(AppLocalizationsIt)
NUVARO_L10N_LANGUAGE(AppLocalizationsNb)
NUVARO_L10N_LANGUAGE(AppLocalizationsPl)
NUVARO_L10N_LANGUAGE(AppLocalizationsSv)
NUVARO_L10N_LANGUAGE(AppLocalizationsZh)
#undef NUVARO_L10N_LANGUAGE

// Raised by lookupAppLocalizations for a language without a table. code() is "unsupported_locale";
// what() and message() carry the full message.
class UnsupportedLocaleError : public CodedError {
public:
    explicit UnsupportedLocaleError(const QString& locale);
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return messageUtf8_.c_str(); }

private:
    QString message_;
    std::string messageUtf8_;
};

// A new table for the locale's language ("sv", "en_GB", "zh-Hant-TW"; script and country are not
// looked at). Throws UnsupportedLocaleError for any other language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView locale);

// The language code of a locale name ("pt_BR", "zh-Hant-TW" → "pt", "zh"), with deprecated codes
// replaced by their preferred value ("iw" → "he").
QString canonicalLanguageCode(QStringView locale);

// A language the settings offer: its code and its own name for itself.
struct AppLanguage {
    QString code;
    QString name;
    bool operator==(const AppLanguage&) const = default;
};

// The thirteen languages in the order the language setting shows them (Swedish first).
const QList<AppLanguage>& appLanguages();

// The own name of the language with exactly this code; "English" for any other code.
QString appLanguageName(QStringView code);

// The first of the device's preferred locales (most preferred first) whose canonical language code,
// with "no" and "nn" read as "nb", is one of `supportedCodes` (exact comparison); else "en".
QString pickLanguage(const QStringList& preferredLocales, const QStringList& supportedCodes);

}  // namespace nuvaro
