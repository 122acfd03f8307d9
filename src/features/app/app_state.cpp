/*
 * Applies language, theme mode and palette to the whole application and keeps them in the library
 * store. Loading and changing run as coroutines that on success end in apply(), which hands the
 * values to the theme, the texts and the layout direction. The state can be destroyed while a
 * coroutine waits, so each one holds a guarded pointer and checks it before touching members
 * again. On destruction, a store still in use passes to a keeper object that deletes it later.
 */
#include "features/app/app_state.h"

#include "appearance/system_brightness.h"
#include "appearance/theme.h"
#include "features/app/app_version.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_texts.h"

#include "data/library_store.h"

#include <QGuiApplication>
#include <QTimer>

#include <atomic>

namespace nuvaro {

namespace {

// One count for the whole process, not per store. Each retainStore() needs its releaseStore(): a
// count left above zero keeps a StoreKeeper polling until the application object goes.
std::atomic<int> storeUsers{0};

// Holds a store that its state let go of until nothing uses it any more (or the application
// object goes).
class StoreKeeper : public QObject {
public:
    explicit StoreKeeper(std::unique_ptr<LibraryStore> store) : QObject(QCoreApplication::instance()), store_(std::move(store))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &StoreKeeper::check);
        timer_.start();
    }

private:
    void check()
    {
        if (storeUsers.load() > 0 || store_->activeReaders() > 0)
            return;
        timer_.stop();
        store_.reset();
        // This slot is called by the keeper's own timer, so the keeper's deletion is left to the
        // event loop.
        deleteLater();
    }

    QTimer timer_;
    std::unique_ptr<LibraryStore> store_;
};

}  // namespace

void AppState::retainStore() { ++storeUsers; }

void AppState::releaseStore() { --storeUsers; }

AppState::AppState(std::unique_ptr<LibraryStore> store, QQmlEngine* engine, QObject* parent)
    : QObject(parent), store_(std::move(store)), engine_(engine), locale_(LocalizedTexts::deviceLanguage()),
      themeMode_(QStringLiteral("dark")), palette_(AppPalette::mint)
{
    apply();
}

AppState::~AppState()
{
    // Without an application object the keeper would have neither a parent nor an event loop, so
    // the store is then destroyed with the member, as it is when nothing uses it.
    if (store_ && QCoreApplication::instance() && (storeUsers.load() > 0 || store_->activeReaders() > 0))
        new StoreKeeper(std::move(store_));
}

QString AppState::versionShown() { return appVersionShown(); }

QString AppState::parseThemeMode(const std::optional<QString>& stored)
{
    for (const char* mode : {"system", "light", "dark"}) {
        if (stored && *stored == QLatin1String(mode))
            return QString::fromLatin1(mode);
    }
    return QString::fromLatin1("dark");
}

bool AppState::isDark(const QString& mode)
{
    if (mode == QLatin1String("light"))
        return false;
    if (mode == QLatin1String("system"))
        return systemPrefersDark();
    return true;
}

void AppState::apply()
{
    Theme::instance()->setTheme(palette_, isDark(themeMode_));
    if (engine_) {
        // A stored code that names no supported language keeps the texts as they are.
        LocalizedTexts::forEngine(engine_)->setLanguage(locale_);
    }
    QGuiApplication::setLayoutDirection(rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Emitted last, so a handler finds the theme, the texts and the direction already switched.
    emit changed();
}

QCoro::Task<> AppState::load()
{
    QPointer<AppState> self(this);
    // Collected first and applied together: if reading the theme fails, a locale already read is
    // dropped too.
    std::optional<QString> locale;
    std::optional<QString> theme;
    std::optional<QString> palette;
    if (store_) {
        try {
            LibraryStore* store = store_.get();
            locale = co_await store->preference(QString::fromLatin1("locale"));
            // The state may have gone during the wait, and the store belongs to it, so the next
            // read must not start.
            if (!self)
                co_return;
            theme = co_await store->preference(QString::fromLatin1("theme"));
            if (!self)
                co_return;
            palette = co_await store->preference(QString::fromLatin1("palette"));
        } catch (...) {
            // A failed read leaves the initial values; nothing is shown.
            if (self) {
                self->loaded_ = true;
                emit self->loadedChanged();
            }
            co_return;
        }
    }
    if (!self || !self->shown_)
        co_return;
    // A stored code without texts (damaged, or written by a newer version) counts as not stored.
    self->locale_ = locale && AppLocalizations::isSupported(*locale) ? *locale : LocalizedTexts::deviceLanguage();
    self->palette_ = appPalette::parse(palette.value_or(QString()));
    self->themeMode_ = parseThemeMode(theme);
    self->apply();
    self->loaded_ = true;
    emit self->loadedChanged();
}

QCoro::Task<> AppState::setLocale(QString code)
{
    QPointer<AppState> self(this);
    const QString language = canonicalLanguageCode(code);
    // Without a store nothing is written and the language lasts for this run.
    if (store_)
        co_await store_->setPreference(QString::fromLatin1("locale"), language);
    if (!self || !self->shown_)
        co_return;
    self->locale_ = language;
    self->apply();
}

QCoro::Task<> AppState::setThemeMode(QString mode)
{
    QPointer<AppState> self(this);
    // Normalised before the write, so an unknown mode such as "blue" is stored as "dark".
    const QString name = parseThemeMode(mode);
    if (store_)
        co_await store_->setPreference(QString::fromLatin1("theme"), name);
    if (!self || !self->shown_)
        co_return;
    self->themeMode_ = name;
    self->apply();
}

QCoro::Task<> AppState::setPalette(AppPalette palette)
{
    QPointer<AppState> self(this);
    if (store_)
        co_await store_->setPreference(QString::fromLatin1("palette"), appPalette::name(palette));
    if (!self || !self->shown_)
        co_return;
    self->palette_ = palette;
    self->apply();
}

// The setters take their text by value, so the coroutine frame holds its own copy and the caller's
// reference may end while the write runs.
QCoro::QmlTask AppState::changeLocale(const QString& code) { return setLocale(code); }
QCoro::QmlTask AppState::changeThemeMode(const QString& mode) { return setThemeMode(mode); }
QCoro::QmlTask AppState::changePalette(int palette) { return setPalette(appPalette::fromIndex(palette)); }

}  // namespace nuvaro
