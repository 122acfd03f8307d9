/*
 * The settings page gets its rows from here, and its key presses and choices are carried out here.
 * Any change of the shell, the app state or the parental control leads to rebuild(), which
 * collects inputs(), builds the category specs from them and replaces the rows in the models. The
 * other way, activate() finds the row by its id and starts a coroutine that asks, saves and
 * reports. Since the page, the shell or the controller can go away during a wait, these coroutines
 * hold weak pointers and test them after each wait before touching the object again.
 */
#include "features/settings/settings_controller.h"

#include "appearance/looks.h"
#include "data/library_store.h"
#include "data/parental_control.h"
#include "data/playlist_importer.h"
#include "data/refresh_policy.h"
#include "features/app/app_state.h"
#include "features/app/app_version.h"
#include "features/dialogs/parental_pin.h"
#include "features/settings/settings_choice.h"
#include "features/shell/shell_state.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"

#include <QUrl>

namespace nuvaro {

// Counts a running handler for as long as it lives; the shell's count and the store's retention
// go with it.
struct SettingsController::Running {
    // Weak, since a handler suspended in a wait can outlive the controller; the destructor then
    // leaves the count alone.
    QPointer<SettingsController> controller;
    ShellTaskCount shellCount;
    // Handlers create this as their first local, so the counting covers early returns and
    // exceptions too. When one handler awaits another, as chooseRegion() does with changeRegion(),
    // both count.
    explicit Running(SettingsController* c) : controller(c), shellCount(c->shell_.data()) { ++c->running_; }
    ~Running()
    {
        if (controller)
            --controller->running_;
    }
};

SettingsController::SettingsController(QObject* parent) : QObject(parent)
{
    // The models are made once and owned by the controller. Later rebuilds replace only their
    // rows, so pointers given out by rows() and categories() keep pointing at the same models.
    for (auto& model : models_)
        model = new SettingsRowModel(this);
}

SettingsController::~SettingsController() = default;

void SettingsController::setShellState(ShellState* state)
{
    if (shell_ == state)
        return;
    // The old shell must be let go first, or its signals would go on triggering rebuilds here.
    if (shell_)
        disconnect(shell_, nullptr, this, nullptr);
    shell_ = state;
    if (state) {
        connect(state, &ShellState::changed, this, &SettingsController::rebuild);
        connect(state, &ShellState::appStateChanged, this, &SettingsController::rebuild);
    }
    // Also runs for a null shell, which brings the rows back to the defaults. The rebuild comes
    // before the signal, so listeners already find the new rows.
    rebuild();
    emit shellStateChanged();
}

// The appearance and the parental control notify on their own; each is listened to once it
// exists.
void SettingsController::watch()
{
    // Runs at the start of each rebuild. Comparing with the object watched so far keeps repeated
    // rebuilds from adding a second connection, which would make one change rebuild twice.
    AppState* app = shell_ ? shell_->appState() : nullptr;
    if (app != watchedApp_) {
        if (watchedApp_)
            disconnect(watchedApp_, nullptr, this, nullptr);
        watchedApp_ = app;
        if (app)
            connect(app, &AppState::changed, this, &SettingsController::rebuild);
    }
    ParentalControl* parental = shell_ ? shell_->parental() : nullptr;
    if (parental != watchedParental_) {
        if (watchedParental_)
            disconnect(watchedParental_, nullptr, this, nullptr);
        watchedParental_ = parental;
        if (parental)
            connect(parental, &ParentalControl::changed, this, &SettingsController::rebuild);
    }
}

void SettingsController::setView(QQuickItem* view)
{
    if (view_ == view)
        return;
    view_ = view;
    // The view is the first place texts() looks for a language table, so a new view can change the
    // titles and labels.
    rebuild();
    emit viewChanged();
}

SettingsRowModel* SettingsController::rows(int category) const
{
    // An index outside 0 to kCategoryCount - 1 gives null and not a read past the array.
    return category >= 0 && category < kCategoryCount ? models_[category] : nullptr;
}

QVariantList SettingsController::categories() const
{
    QVariantList out;
    // Bounded by both sizes: before the first rebuild built_ is empty and so is the result, and
    // beyond kCategoryCount there is no model to pair with a category.
    for (int i = 0; i < built_.size() && i < kCategoryCount; ++i)
        out.append(QVariantMap{{QStringLiteral("icon"), settings::iconGlyph(built_[i].icon)},
                               {QStringLiteral("title"), built_[i].title},
                               {QStringLiteral("rows"), QVariant::fromValue(models_[i])}});
    return out;
}

int SettingsController::palette() const
{
    AppState* app = shell_ ? shell_->appState() : nullptr;
    return app ? app->paletteIndex() : 0;
}

std::shared_ptr<const AppLocalizations> SettingsController::texts() const
{
    // The view's table comes first, then the controller's own, then the shell's. English is the
    // last resort, looked up once and kept, so that callers can use the result without a test of
    // their own.
    std::shared_ptr<const AppLocalizations> table = AppLocalizations::of(view_ ? static_cast<const QObject*>(view_.data()) : this);
    if (!table && shell_)
        table = AppLocalizations::of(shell_.data());
    if (!table) {
        static const std::shared_ptr<const AppLocalizations> english = lookupAppLocalizations(u"en");
        table = english;
    }
    return table;
}

SettingsInputs SettingsController::inputs() const
{
    // Without a shell just the version and the TV flag are filled in; the other fields keep their
    // defaults, and the page can still be built.
    SettingsInputs in;
    in.version = appVersion();
    in.isTv = DeviceLook::instance()->isTv();
    if (!shell_)
        return in;
    in.sources = shell_->sources();
    in.refreshInterval = shell_->refreshInterval();
    in.player = shell_->playerPreferences();
    in.contentRegion = shell_->contentRegion();
    if (AppState* app = shell_->appState()) {
        in.locale = app->locale();
        in.themeMode = app->themeMode();
    } else {
        // Without an app state the language shown is that of the texts in use.
        in.locale = texts()->localeName();
    }
    if (ParentalControl* parental = shell_->parental())
        in.parental = {parental->loaded(), parental->hasPin(), parental->corrupt(), parental->unlocked()};
    in.cloudController = shell_->cloud() != nullptr;
    return in;
}

void SettingsController::rebuild()
{
    // Has to come first: the shell may have gained or lost its app state or parental control since
    // the last time.
    watch();
    const std::shared_ptr<const AppLocalizations> t = texts();
    QList<SettingsCategorySpec> next = settings::categories(inputs(), *t);
    // The heads are compared before built_ is overwritten. Only a different number, icon or title
    // of categories emits categoriesChanged; a change inside the rows leaves the category list as
    // it is.
    bool headsChanged = next.size() != built_.size();
    for (int i = 0; !headsChanged && i < next.size(); ++i)
        headsChanged = next[i].icon != built_[i].icon || next[i].title != built_[i].title;
    // The rows are copied into the models before the list is moved away below, since next must not
    // be read after that.
    for (int i = 0; i < next.size() && i < kCategoryCount; ++i)
        models_[i]->replace(next[i].rows);
    built_ = std::move(next);
    if (headsChanged)
        emit categoriesChanged();
    emit rowsChanged();
}

bool SettingsController::shown() const { return shell_ && shell_->shown(); }

void SettingsController::failed(const char* key)
{
    // shown() is false without a shell, so the pointer can be used here. While the shell is not
    // shown the message is dropped; a key without a text gives an empty message.
    if (shown())
        shell_->message(texts()->text(QString::fromLatin1(key)).value_or(QString()));
}

QCoro::Task<std::optional<QVariant>> SettingsController::choose(const char* icon, QString title,
                                                                QList<SettingsOption> options, QVariant value)
{
    // The sheet needs an item to find its navigator from: the view, else the shell's navigator.
    // With neither, showSettingsChoice() returns none, which callers treat like a dismissal.
    QQuickItem* context = view_ ? view_.data() : (shell_ ? shell_->navigator() : nullptr);
    co_return co_await showSettingsChoice(context, QString::fromLatin1(icon), std::move(options), std::move(title),
                                          std::move(value));
}

void SettingsController::activate(const QString& rowId)
{
    if (!shell_)
        return;
    const SettingsRowSpec* row = nullptr;
    // The assignment inside the condition is intended: the search stops at the first model that
    // has the row, and row stays null when none has it.
    for (SettingsRowModel* model : models_)
        if ((row = model->row(rowId)))
            break;
    if (!row || !row->actionable)
        return;
    // Switches are told apart by their kind, so the chain of ids below holds only rows that open
    // something or act at once. The tasks started here are not awaited, which is why the handlers
    // report their failures themselves.
    if (row->kind == SettingsRowKind::Switch) {
        toggle(rowId);
        return;
    }
    using namespace settings_row;
    if (rowId.startsWith(sourcePrefix))
        return;  // a playlist row acts through its buttons
    if (rowId == QLatin1String(addPlaylist))
        shell_->requestAdd();
    else if (rowId == QLatin1String(refreshInterval))
        chooseRefreshInterval();
    else if (rowId == QLatin1String(language))
        chooseLanguage();
    else if (rowId == QLatin1String(theme))
        chooseTheme();
    else if (rowId == QLatin1String(controlsTimeout))
        chooseControlsTimeout();
    else if (rowId == QLatin1String(engine))
        chooseEngine();
    else if (rowId == QLatin1String(defaultAudio))
        chooseTrackLanguage(false);
    else if (rowId == QLatin1String(defaultSubtitles))
        chooseTrackLanguage(true);
    else if (rowId == QLatin1String(subtitleSize))
        chooseSubtitleSize();
    else if (rowId == QLatin1String(buffer))
        chooseBuffer();
    else if (rowId == QLatin1String(parentalPin))
        setUpPin();
    else if (rowId == QLatin1String(lockNow)) {
        if (ParentalControl* parental = shell_->parental())
            parental->lock();
    } else if (rowId == QLatin1String(region))
        chooseRegion();
}

// ---- choices

QCoro::Task<> SettingsController::chooseRefreshInterval()
{
    Running running(this);
    QPointer<SettingsController> self(this);
    // Fetched before the wait and held by a shared pointer, so the table stays alive even if the
    // language changes meanwhile.
    const auto t = texts();
    const RefreshInterval current = shell_->refreshInterval();
    const auto picked = co_await choose("sync", t->refreshInterval(), settings::refreshIntervalOptions(*t),
                                        refresh_interval::key(current));
    // Three reasons to stop after the sheet: nothing was picked, the controller is gone, or the
    // shell is no longer shown. The order matters, since shown() may be called only while the
    // controller exists.
    if (!picked || !self || !shown())
        co_return;
    const RefreshInterval interval = refresh_interval::fromKey(picked->toString());
    // Read again and not taken from current, because the interval may have changed while the sheet
    // was open; this is the value to go back to.
    const RefreshInterval before = shell_->refreshInterval();
    shell_->setRefreshInterval(interval);
    // From here on the shell is followed by its own weak pointer, as the save below waits once
    // more.
    QPointer<ShellState> shell(shell_.data());
    bool ok = true;
    try {
        co_await RefreshPolicy::save(*shell->store(), interval);
    } catch (...) {
        ok = false;
    }
    if (!ok && self && shell && shell->shown()) {
        // The old value is what stays stored: it goes back on screen.
        shell->setRefreshInterval(before);
        failed("storageError");
    }
}

QCoro::Task<> SettingsController::chooseLanguage()
{
    Running running(this);
    QPointer<SettingsController> self(this);
    const auto t = texts();
    // Brought to the canonical form so that it can equal an option's value; otherwise no option
    // would be marked as the current one.
    const QString current = canonicalLanguageCode(inputs().locale);
    const auto picked = co_await choose("translate", t->language(), settings::languageOptions(), current);
    if (!picked || !self || !shown())
        co_return;
    // Fetched after the sheet has closed, not before, so that no pointer has to survive the wait.
    AppState* app = shell_->appState();
    if (!app)
        co_return;
    // The catch only notes the failure; the message follows outside it, once the controller is
    // known to exist still.
    bool ok = true;
    try {
        co_await app->setLocale(picked->toString());
    } catch (...) {
        ok = false;
    }
    if (!ok && self)
        failed("storageError");
}

QCoro::Task<> SettingsController::chooseTheme()
{
    Running running(this);
    QPointer<SettingsController> self(this);
    const auto t = texts();
    // The stored mode is compared with the option values to mark the current theme.
    const auto picked = co_await choose("palette_outlined", t->theme(), settings::themeOptions(*t), inputs().themeMode);
    if (!picked || !self || !shown())
        co_return;
    AppState* app = shell_->appState();
    if (!app)
        co_return;
    bool ok = true;
    try {
        co_await app->setThemeMode(picked->toString());
    } catch (...) {
        ok = false;
    }
    if (!ok && self)
        failed("storageError");
}

QCoro::Task<> SettingsController::savePalette(int palette)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    // No sheet precedes this save, so the shell and its app state are checked directly at the
    // start.
    AppState* app = shell_ ? shell_->appState() : nullptr;
    if (!app)
        co_return;
    bool ok = true;
    try {
        // The index from the page is converted to a palette before it is stored, the counterpart
        // of paletteIndex() in palette().
        co_await app->setPalette(appPalette::fromIndex(palette));
    } catch (...) {
        ok = false;
    }
    if (!ok && self)
        failed("storageError");
}

QCoro::Task<> SettingsController::chooseRegion()
{
    Running running(this);
    QPointer<SettingsController> self(this);
    const auto t = texts();
    const auto picked = co_await choose("public", t->contentRegion(), settings::regionChoiceOptions(*t),
                                        shell_->contentRegion());
    if (!picked || !self || !shown())
        co_return;
    // Awaited, so this handler counts as running until the save and the reload have ended.
    co_await changeRegion(picked->toString());
}

QCoro::Task<> SettingsController::changeRegion(QString code)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    QPointer<ShellState> shell(shell_.data());
    // An empty code is ignored, so nothing is shown or stored for it.
    if (!shell || code.isEmpty())
        co_return;
    // Kept for the way back: the new region is set on the shell before the save, so a failed save
    // has to undo it.
    const QString before = shell->contentRegion();
    shell->setContentRegion(code);
    bool ok = true;
    try {
        co_await shell->store()->setPreference(QStringLiteral("contentRegion"), code);
    } catch (...) {
        ok = false;
    }
    if (!shell || !shell->shown())
        co_return;
    if (!ok) {
        // The stored region is still the old one: so is the one shown and the one ordering by.
        shell->setContentRegion(before);
        if (self)
            failed("storageError");
        co_return;
    }
    // The order of the categories depends on the region.
    co_await shell->reload();
}

QCoro::Task<> SettingsController::choosePlayerPreference(const char* icon, QString title, QList<SettingsOption> options,
                                                         QVariant value, ApplyChoice apply)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    const auto picked = co_await choose(icon, std::move(title), std::move(options), std::move(value));
    if (!picked || !self || !shown())
        co_return;
    // Only the picked field is set in the changes. They are applied to the preferences as they are
    // now, after the sheet, so a switch saved while it was open is not overwritten with its older
    // state.
    PlayerPreferences::Changes c;
    apply(c, *picked);
    co_await updatePlayerPreferences(shell_->playerPreferences().copyWith(c));
}

QCoro::Task<> SettingsController::chooseControlsTimeout()
{
    const auto t = texts();
    // This and the similar choices below are plain functions passing on the shared coroutine's
    // task. Their arguments are built before it starts, and the small function at the end says
    // which field takes the value.
    return choosePlayerPreference("timer_outlined", t->controlsTimeout(), settings::controlsTimeoutOptions(*t),
                                  shell_->playerPreferences().hideSeconds,
                                  [](PlayerPreferences::Changes& c, const QVariant& v) { c.hideSeconds = v.toInt(); });
}

QCoro::Task<> SettingsController::chooseEngine()
{
    const auto t = texts();
    return choosePlayerPreference("smart_display_outlined", t->playerEngine(), settings::engineOptions(*t),
                                  shell_->playerPreferences().engine,
                                  [](PlayerPreferences::Changes& c, const QVariant& v) { c.engine = v.toString(); });
}

QCoro::Task<> SettingsController::chooseTrackLanguage(bool subtitles)
{
    const auto t = texts();
    const PlayerPreferences p = shell_->playerPreferences();
    // One flag selects the title, the option list, the current value and the field written, and
    // these four have to match.
    if (subtitles)
        return choosePlayerPreference("subtitles_outlined", t->defaultSubtitles(),
                                      settings::trackLanguageOptions(true, *t), p.subtitleLanguage,
                                      [](PlayerPreferences::Changes& c, const QVariant& v) { c.subtitleLanguage = v.toString(); });
    return choosePlayerPreference("volume_up_outlined", t->defaultAudio(), settings::trackLanguageOptions(false, *t),
                                  p.audioLanguage,
                                  [](PlayerPreferences::Changes& c, const QVariant& v) { c.audioLanguage = v.toString(); });
}

QCoro::Task<> SettingsController::chooseSubtitleSize()
{
    const auto t = texts();
    return choosePlayerPreference("format_size", t->subtitleSize(), settings::subtitleSizeOptions(*t),
                                  shell_->playerPreferences().subtitleSize,
                                  [](PlayerPreferences::Changes& c, const QVariant& v) { c.subtitleSize = v.toString(); });
}

QCoro::Task<> SettingsController::chooseBuffer()
{
    const auto t = texts();
    return choosePlayerPreference("downloading_outlined", t->bufferSetting(), settings::bufferOptions(*t),
                                  shell_->playerPreferences().buffer,
                                  [](PlayerPreferences::Changes& c, const QVariant& v) { c.buffer = v.toString(); });
}

QCoro::Task<> SettingsController::toggle(QString rowId)
{
    Running running(this);
    if (!shell_)
        co_return;
    // The new state comes from the shell's copy, which changes only once a save has finished.
    const PlayerPreferences p = shell_->playerPreferences();
    // Holds the one field that flips; copyWith() takes the others from p. An id that is no known
    // switch ends the handler before anything is saved.
    PlayerPreferences::Changes c;
    using namespace settings_row;
    if (rowId == QLatin1String(clock))
        c.clock = !p.clock;
    else if (rowId == QLatin1String(hardware))
        c.hardwareDecoding = !p.hardwareDecoding;
    else if (rowId == QLatin1String(trakt))
        c.traktOn = !p.traktOn;
    else if (rowId == QLatin1String(compactLists))
        c.compactLists = !p.compactLists;
    else if (rowId == QLatin1String(fillScreen))
        c.fillScreen = !p.fillScreen;
    else
        co_return;
    co_await updatePlayerPreferences(p.copyWith(c));
}

QCoro::Task<> SettingsController::updatePlayerPreferences(PlayerPreferences preferences)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    QPointer<ShellState> shell(shell_.data());
    if (!shell || !shell->store())
        co_return;
    bool ok = true;
    try {
        // Saved first and given to the shell only after success, so a failure needs no way back:
        // the shell still holds the old preferences.
        co_await preferences.save(*shell->store());
    } catch (...) {
        ok = false;
    }
    if (!shell || !shell->shown())
        co_return;
    if (!ok) {
        if (self)
            failed("storageError");
        co_return;
    }
    shell->replacePlayerPreferences(preferences);
}

// ---- parental lock

QCoro::Task<> SettingsController::setUpPin()
{
    Running running(this);
    QPointer<SettingsController> self(this);
    if (!shell_ || !shell_->parental())
        co_return;
    QQuickItem* context = view_ ? view_.data() : shell_->navigator();
    // The item to open from is chosen as in choose(): the view, else the shell's navigator.
    const bool saved = co_await showParentalPin(context, shell_->parental(), true);
    // A dialog closed without saving a PIN leaves no message.
    if (saved && self && shown())
        shell_->message(texts()->parentalPinSaved());
}

// ---- playlists

QCoro::Task<> SettingsController::refreshSource(QString sourceId)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    QPointer<ShellState> shell(shell_.data());
    // A second press while this source refreshes does nothing.
    if (!shell || !shell->store() || refreshing_.contains(sourceId))
        co_return;
    // A copy, because the shell's list of sources may be replaced while the import waits.
    std::optional<Source> source;
    for (const Source& s : shell->sources())
        if (s.id == sourceId)
            source = s;
    if (!source)
        co_return;
    // Marked before the first wait; otherwise a second press during the import would pass the test
    // above.
    refreshing_.insert(sourceId);
    emit refreshingChanged();
    bool ok = true;
    {
        PlaylistImporter importer(shell->store());
        try {
            co_await importer.import(*source);
        } catch (...) {
            ok = false;
        }
        // The importer's HTTP client is closed as soon as its import has ended.
        importer.close();
    }
    // The lists are read again only after a successful import. An exception from the reload is
    // reported with the same message as a failed import.
    if (ok && shell) {
        try {
            co_await shell->reload();
        } catch (...) {
            ok = false;
        }
    }
    // The set of refreshing sources belongs to the controller, so without it there is nothing left
    // to clear.
    if (!self)
        co_return;
    // Reached after success and after failure alike, so the source can be refreshed again.
    refreshing_.remove(sourceId);
    emit refreshingChanged();
    if (!ok)
        failed("refreshError");
}

QCoro::Task<> SettingsController::removeSource(QString sourceId)
{
    Running running(this);
    QPointer<SettingsController> self(this);
    QPointer<ShellState> shell(shell_.data());
    if (!shell || !shell->store())
        co_return;
    const auto t = texts();
    Navigator* navigator = Navigator::of(view_ ? view_.data() : nullptr);
    // Falls back to the shell's navigator when there is no view or no navigator is found from it;
    // without one the question cannot be asked and nothing is removed.
    if (!navigator)
        navigator = shell->navigator();
    if (!navigator)
        co_return;
    const QVariantMap properties{{QStringLiteral("title"), t->removePlaylist()},
                                 {QStringLiteral("body"), t->removeBody()},
                                 {QStringLiteral("confirmText"), t->delete_()},
                                 {QStringLiteral("confirmIcon"), QStringLiteral("delete_outline")}};
    const QVariant answer = co_await navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/ShellConfirmDialog.qml")),
                                                              properties, Route::Dialog);
    // Only an answer of exactly true removes it; any other way of closing is a cancel.
    if (answer.typeId() != QMetaType::Bool || !answer.toBool() || !shell)
        co_return;
    bool ok = true;
    try {
        co_await shell->store()->remove(sourceId);
    } catch (...) {
        ok = false;
    }
    // The shell may have gone during the removal, and both the message and the reload need it.
    if (!shell)
        co_return;
    if (!ok) {
        if (self)
            failed("storageError");
        co_return;
    }
    // Runs only after the store has removed the source, so that the reload no longer finds it.
    co_await shell->reload();
}

}  // namespace nuvaro
