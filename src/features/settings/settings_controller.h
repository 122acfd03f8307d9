#pragma once
// The settings page of the shell: the rows of its seven categories (one model each, rebuilt from
// the shell's state whenever it, the parental control or the appearance changes) and the handlers
// behind the rows. Every change is saved through the component that owns its preference (the
// library store, the refresh policy, the player preferences, the root application, the parental
// control) and then mirrored in the shell's copy.
//
// Failures of a save show the storage message; a region or refresh interval that could not be
// stored goes back to the previous value on screen. A playlist refresh that fails shows the
// refresh message; a refresh button ignores presses while its own source refreshes.

#include "appearance/player_preferences.h"
#include "features/settings/settings_row_model.h"
#include "features/settings/settings_tables.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>

#include <array>
#include <memory>

namespace nuvaro {

class AppLocalizations;
class AppState;
class ParentalControl;
class ShellState;

class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::ShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(int palette READ palette NOTIFY rowsChanged)
    Q_PROPERTY(QStringList refreshingSources READ refreshingSources NOTIFY refreshingChanged)
    Q_MOC_INCLUDE("features/shell/shell_state.h")
public:
    static constexpr int kCategoryCount = 7;

    explicit SettingsController(QObject* parent = nullptr);
    ~SettingsController() override;

    ShellState* shellState() const { return shell_; }
    void setShellState(ShellState* state);
    // The page's own item: the context of its sheets and dialogs.
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    // The categories in order, each {icon, title, rows}: icon the glyph, rows its model.
    QVariantList categories() const;
    SettingsRowModel* rows(int category) const;
    int palette() const;
    QStringList refreshingSources() const { return QStringList(refreshing_.begin(), refreshing_.end()); }
    bool sourceRefreshing(const QString& sourceId) const { return refreshing_.contains(sourceId); }

    // What the rows are built from now.
    SettingsInputs inputs() const;
    // Builds the rows again from the current state.
    Q_INVOKABLE void rebuild();

    // A row was activated (Enter, Select, a click): its action, if any.
    Q_INVOKABLE void activate(const QString& rowId);
    // A playlist row's buttons.
    Q_INVOKABLE void requestRefresh(const QString& sourceId) { refreshSource(sourceId); }
    Q_INVOKABLE void requestRemove(const QString& sourceId) { removeSource(sourceId); }
    // The palette picker's pick.
    Q_INVOKABLE void pickPalette(int palette) { savePalette(palette); }

    // The handlers, each complete when its work is done.
    QCoro::Task<> chooseRefreshInterval();
    QCoro::Task<> chooseLanguage();
    QCoro::Task<> chooseTheme();
    QCoro::Task<> chooseRegion();
    QCoro::Task<> chooseControlsTimeout();
    QCoro::Task<> chooseEngine();
    QCoro::Task<> chooseTrackLanguage(bool subtitles);
    QCoro::Task<> chooseSubtitleSize();
    QCoro::Task<> chooseBuffer();
    QCoro::Task<> toggle(QString rowId);
    QCoro::Task<> setUpPin();
    QCoro::Task<> refreshSource(QString sourceId);
    QCoro::Task<> removeSource(QString sourceId);
    QCoro::Task<> savePalette(int palette);
    // Saves the player preferences, then (if the shell is still shown) replaces the shell's copy.
    QCoro::Task<> updatePlayerPreferences(PlayerPreferences preferences);
    // The region change: shown at once, stored, then the library reloads.
    QCoro::Task<> changeRegion(QString code);

    // Operations still running (tests and benchmarks wait for none).
    int runningTasks() const { return running_; }

signals:
    void shellStateChanged();
    void viewChanged();
    void categoriesChanged();
    void rowsChanged();
    void refreshingChanged();

private:
    struct Running;
    std::shared_ptr<const AppLocalizations> texts() const;
    bool shown() const;
    void failed(const char* key);
    void watch();
    QCoro::Task<std::optional<QVariant>> choose(const char* icon, QString title, QList<SettingsOption> options,
                                                QVariant value);
    // A choice sheet for one player preference: the picked option goes into the changes by `apply`
    // and is saved through the preferences' owner.
    using ApplyChoice = void (*)(PlayerPreferences::Changes&, const QVariant&);
    QCoro::Task<> choosePlayerPreference(const char* icon, QString title, QList<SettingsOption> options,
                                         QVariant value, ApplyChoice apply);

    QPointer<ShellState> shell_;
    QPointer<QQuickItem> view_;
    std::array<SettingsRowModel*, kCategoryCount> models_{};
    QList<SettingsCategorySpec> built_;
    QSet<QString> refreshing_;
    QPointer<AppState> watchedApp_;
    QPointer<ParentalControl> watchedParental_;
    int running_ = 0;
};

}  // namespace nuvaro
