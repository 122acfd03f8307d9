/*
 * Binds one immutable text table per language to a QML property map and swaps between the maps. A
 * LocalizedTexts starts on the device's language; setLanguage() replaces the shared table and then
 * signals, so that bindings read textTable() again and get the map of the new language, built on
 * first use. The QML type must be registered before an engine can look the singleton up, so
 * forEngine() registers it too, with no effect the second time.
 */
#include "l10n/localized_texts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>

#include <mutex>

namespace nuvaro {

namespace {

int singletonTypeId = -1;

}  // namespace

// Passing `this` to the base class registers the derived type's meta-object, which lets QML call
// the formatting methods next to the keys.
TextTable::TextTable(std::shared_ptr<const AppLocalizations> table, QObject* parent)
    : QQmlPropertyMap(this, parent), table_(std::move(table))
{
    QVariantHash values;
    values.reserve(l10n::textKeyCount);
    for (const l10n::KeyName& entry : l10n::keyNamesInOrder())
        values.insert(entry.name.toString(), table_->text(entry.key));
    insert(values);
    // Comes after the insert: a frozen map accepts no new keys.
    freeze();
}

// The base class stores whatever is returned here, so returning the present value discards the
// written one.
QVariant TextTable::updateValue(const QString& key, const QVariant&)
{
    return value(key);
}

LocalizedTexts::LocalizedTexts(QObject* parent)
    : QObject(parent), table_(lookupAppLocalizations(deviceLanguage()))
{
}

void LocalizedTexts::registerQmlTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        singletonTypeId = qmlRegisterSingletonType<LocalizedTexts>(
            "Nuvaro.L10n", 1, 0, "L10n", [](QQmlEngine*, QJSEngine*) -> QObject* { return new LocalizedTexts; });
    });
}

LocalizedTexts* LocalizedTexts::forEngine(QQmlEngine* engine)
{
    registerQmlTypes();
    return engine ? engine->singletonInstance<LocalizedTexts*>(singletonTypeId) : nullptr;
}

QString LocalizedTexts::deviceLanguage()
{
    return pickLanguage(QLocale::system().uiLanguages(), AppLocalizations::supportedLocales());
}

TextTable* LocalizedTexts::textTable() const
{
    // The reference points into the hash, where a new language first gets a null entry that is
    // then filled in place.
    TextTable*& cached = textTables_[table_->localeName()];
    if (!cached)
        cached = new TextTable(table_, const_cast<LocalizedTexts*>(this));
    return cached;
}

QVariantList LocalizedTexts::languages() const
{
    QVariantList list;
    for (const AppLanguage& language : appLanguages())
        list.append(QVariantMap{{u"code"_qs, language.code}, {u"name"_qs, language.name}});
    return list;
}

bool LocalizedTexts::setLanguage(const QString& locale)
{
    if (!AppLocalizations::isSupported(locale))
        return false;
    const QString code = canonicalLanguageCode(locale);
    if (code == table_->localeName())
        return true;
    // The table is replaced before the signal, because handlers read it during the emit.
    table_ = lookupAppLocalizations(code);
    emit languageChanged();
    return true;
}

std::shared_ptr<const AppLocalizations> AppLocalizations::of(const QObject* uiObject)
{
    QQmlEngine* engine = uiObject ? qmlEngine(uiObject) : nullptr;
    if (!engine)
        return nullptr;
    return LocalizedTexts::forEngine(engine)->table();
}

}  // namespace nuvaro

// Register the QML module as soon as the application object exists, so that any engine can import it.
static void registerL10nQmlTypes()
{
    nuvaro::LocalizedTexts::registerQmlTypes();
}
Q_COREAPP_STARTUP_FUNCTION(registerL10nQmlTypes)
