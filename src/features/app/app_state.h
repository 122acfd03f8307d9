#pragma once
// The root application's state: the three appearance settings of the whole application (the
// locale, the theme mode and the palette), restored from the preferences after the first frame
// and changed only through the three callbacks, each of which writes its preference first and
// applies the value only when the write succeeded. The state owns the run's one LibraryStore
// (none when it could not be opened).

#include "appearance/app_palette.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace nuvaro {

class LibraryStore;

class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application's start-up")
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(int palette READ paletteIndex NOTIFY changed)
    Q_PROPERTY(QString paletteName READ paletteName NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(bool hasStore READ hasStore CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString versionShown READ versionShown CONSTANT)
public:
    // The state starts with dark, mint and the device language, and applies them at once.
    AppState(std::unique_ptr<LibraryStore> store, QQmlEngine* engine, QObject* parent = nullptr);
    ~AppState() override;

    QString locale() const { return locale_; }
    QString themeMode() const { return themeMode_; }
    AppPalette palette() const { return palette_; }
    int paletteIndex() const { return int(palette_); }
    QString paletteName() const { return appPalette::name(palette_); }
    bool rightToLeft() const { return locale_ == QLatin1String("ar"); }
    bool hasStore() const { return store_ != nullptr; }
    LibraryStore* store() const { return store_.get(); }
    // Work on the store that may outlive the screens (a reload still reading when the window
    // closes) holds the store for as long as it runs: the state's store is deleted only once no
    // such work runs and no reader is active.
    static void retainStore();
    static void releaseStore();
    bool loaded() const { return loaded_; }
    static QString versionShown();

    // Reads locale, theme and palette one after another and applies them in one change; a failed
    // read leaves the initial values. Nothing is applied once the root is no longer shown.
    QCoro::Task<> load();
    // The callbacks: write the preference, then apply. A failed write throws and changes nothing.
    QCoro::Task<> setLocale(QString code);
    QCoro::Task<> setThemeMode(QString mode);
    QCoro::Task<> setPalette(AppPalette palette);
    // The same for QML (.then(); a failed write rejects).
    Q_INVOKABLE QCoro::QmlTask changeLocale(const QString& code);
    Q_INVOKABLE QCoro::QmlTask changeThemeMode(const QString& mode);
    Q_INVOKABLE QCoro::QmlTask changePalette(int palette);

    // The root component is gone: later results are not applied.
    void setShown(bool shown) { shown_ = shown; }

    // "system", "light" or "dark" for a stored text; dark for anything else.
    static QString parseThemeMode(const std::optional<QString>& stored);
    // Whether a theme mode shows dark (system follows the desktop's preference).
    static bool isDark(const QString& mode);

signals:
    void changed();
    void loadedChanged();

private:
    void apply();

    std::unique_ptr<LibraryStore> store_;
    QPointer<QQmlEngine> engine_;
    QString locale_;
    QString themeMode_;
    AppPalette palette_ = AppPalette::mint;
    bool shown_ = true;
    bool loaded_ = false;
};

}  // namespace nuvaro
