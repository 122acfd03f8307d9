#pragma once
// The library shell's state: the current page, the library view of that page (entries,
// categories, pins, sources, the entry count and the loading flags), the parental control, and
// the focus hand-over between the menu, the category column and the content.
//
// Every operation runs on the UI thread. Asynchronous steps check after each wait that the shell
// is still shown; reloads compare the reload generation so that only the last one started
// applies its result, and page switches compare the navigation generation.
//
// Focus nodes are items of the shell's QML that register themselves here (contentEntry,
// categoryEntry, searchNavigation, settingsEntry, pageRegion, the category column and the menu
// entries). A node counts as attached while it is visible in a window.

#include "appearance/player_preferences.h"
#include "data/library_records.h"
#include "data/parental_control.h"
#include "data/refresh_policy.h"
#include "features/app/app_state.h"
#include "features/ui/navigator.h"

#include <QAbstractListModel>
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QGuiApplication>
#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

class BrandingState;
class CloudController;
class CategoryFocusMemory;
class LibraryStore;
class LivePreviewHolder;
class OpeningContent;

// The entries of the library view as QML reads them.
class ShellEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the shell state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, GroupRole, LogoRole, FavoriteRole, KindRole, PosterRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(entries_.size()); }

    const QList<LibraryChannel>& entries() const { return entries_; }
    void replace(QList<LibraryChannel> entries);
    void append(const QList<LibraryChannel>& more);

signals:
    void countChanged();

private:
    QList<LibraryChannel> entries_;
};

class ShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(nuvaro::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // The library store, for the pages that the page area builds over it.
    Q_PROPERTY(QObject* store READ storeObject NOTIFY appStateChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(QList<int> menuPages READ menuPages CONSTANT)
    Q_PROPERTY(bool menuFocused READ menuFocused NOTIFY changed)
    Q_PROPERTY(bool contentEntered READ contentEntered WRITE setContentEntered NOTIFY changed)
    Q_PROPERTY(bool pointerUsed READ pointerUsed WRITE setPointerUsed NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool groupChosen READ groupChosen NOTIFY changed)
    Q_PROPERTY(QString contentRegion READ contentRegion NOTIFY changed)
    Q_PROPERTY(QString regionCountry READ regionCountry NOTIFY changed)
    Q_PROPERTY(qint64 entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY changed)
    Q_PROPERTY(nuvaro::ShellEntryModel* entries READ entryModel CONSTANT)
    Q_PROPERTY(QStringList categories READ categories NOTIFY changed)
    Q_PROPERTY(QStringList pinned READ pinnedList NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString searchFieldText READ searchFieldText NOTIFY searchFieldTextChanged)
    Q_PROPERTY(bool hasSelectedGroup READ hasSelectedGroup NOTIFY changed)
    Q_PROPERTY(QString selectedGroup READ selectedGroupText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sectionLoading READ sectionLoading NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool unreadableLibrary READ unreadableLibrary NOTIFY changed)
    Q_PROPERTY(bool savingPins READ savingPins NOTIFY changed)
    Q_PROPERTY(bool clearingHistory READ clearingHistory NOTIFY changed)
    Q_PROPERTY(bool enteringCategories READ enteringCategories NOTIFY changed)
    Q_PROPERTY(int queuedMoves READ queuedMoves NOTIFY changed)
    Q_PROPERTY(bool lockOpen READ lockOpen NOTIFY changed)
    Q_PROPERTY(nuvaro::ParentalControl* parental READ parental CONSTANT)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(bool menuHidden READ menuHidden NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(nuvaro::Navigator* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QQuickItem* contentEntry READ contentEntry WRITE setContentEntry NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* categoryEntry READ categoryEntry WRITE setCategoryEntry NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* categoryColumn READ categoryColumn WRITE setCategoryColumn NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* searchNavigation READ searchNavigation WRITE setSearchNavigation NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* settingsEntry READ settingsEntry WRITE setSettingsEntry NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* pageRegion READ pageRegion WRITE setPageRegion NOTIFY focusNodesChanged)
    Q_PROPERTY(QQuickItem* menuColumn READ menuColumn WRITE setMenuColumn NOTIFY focusNodesChanged)
    Q_PROPERTY(QString lastMessage READ lastMessage NOTIFY messageShown)
    Q_PROPERTY(nuvaro::OpeningContent* opening READ opening CONSTANT)
    Q_MOC_INCLUDE("features/shell/opening_content.h")
    // The cloud link (shell_cloud.cpp): the controller (none until it started, and for the whole
    // run when it cannot), the name the device pairs under, the account's branding.
    Q_PROPERTY(QObject* cloud READ cloudObject NOTIFY changed)
    Q_PROPERTY(QString deviceLabel READ deviceLabel NOTIFY changed)
    Q_PROPERTY(bool cloudBusy READ cloudBusy NOTIFY changed)
    Q_PROPERTY(bool cloudUnlinked READ cloudUnlinked NOTIFY changed)
    Q_PROPERTY(QString brandLogo READ brandLogo NOTIFY changed)
    Q_PROPERTY(QString brandBottomLine READ brandBottomLine NOTIFY changed)
    Q_MOC_INCLUDE("features/films/category_focus_memory.h")
public:
    // The pages in index order.
    enum Page { Home = 0, Live = 1, Movies = 2, Series = 3, Favorites = 4, Guide = 5, Settings = 6 };
    Q_ENUM(Page)
    static constexpr int kPageCount = 7;
    static constexpr int kPageSize = 100;
    static constexpr int kSearchPauseMs = 250;
    static constexpr int kMaxQueuedMoves = 30;
    static constexpr qreal kWideWidth = 700;

    explicit ShellState(QObject* parent = nullptr);
    // For use without QML: the store is borrowed and must outlive the state.
    explicit ShellState(LibraryStore* store, QObject* parent = nullptr);
    ~ShellState() override;

    void classBegin() override {}
    void componentComplete() override;

    AppState* appState() const;
    void setAppState(AppState* state);
    LibraryStore* store() const { return store_; }
    QObject* storeObject() const;

    // Runs the start sequence (once).
    Q_INVOKABLE void start();
    // Ends the shell: nothing that is still running applies its result afterwards.
    Q_INVOKABLE void dispose();
    bool shown() const { return shown_; }
    // The reads of the start (player preferences, content region) have all completed.
    bool startReadsDone() const { return startReads_ == 0; }
    // Asynchronous operations of the state still running.
    int runningTasks() const { return running_; }

    int currentPage() const { return page_; }
    static QList<int> menuPages() { return {Favorites, Live, Movies, Series, Home, Settings}; }
    Q_INVOKABLE static bool isCategoryPage(int page) { return page == Live || page == Movies || page == Series; }
    // "live", "vod", "series" or none.
    static std::optional<QString> kindOf(int page);
    bool menuFocused() const { return menuFocused_; }
    bool contentEntered() const { return contentEntered_; }
    void setContentEntered(bool on);
    bool pointerUsed() const { return pointerUsed_; }
    void setPointerUsed(bool on);
    bool refreshing() const { return refreshing_; }
    bool groupChosen() const { return groupChosen_; }
    QString contentRegion() const { return contentRegion_; }
    QString regionCountry() const;
    qint64 entryCount() const { return entryCount_; }
    int sourceCount() const { return int(sources_.size()); }
    const QList<Source>& sources() const { return sources_; }
    ShellEntryModel* entryModel() const { return entries_; }
    const QList<LibraryChannel>& entries() const { return entries_->entries(); }
    QStringList categories() const { return categories_; }
    QStringList pinnedList() const;
    const QSet<QString>& pinned() const { return pinned_; }
    const QMap<QString, qint64>& usage() const { return usage_; }
    QString searchText() const { return searchText_; }
    QString searchFieldText() const { return searchFieldText_; }
    const std::optional<QString>& selectedGroup() const { return selectedGroup_; }
    bool hasSelectedGroup() const { return selectedGroup_.has_value(); }
    QString selectedGroupText() const { return selectedGroup_.value_or(QString()); }
    bool loading() const { return loading_; }
    bool sectionLoading() const { return sectionLoading_; }
    bool hasMore() const { return hasMore_; }
    bool loadingMore() const { return loadingMore_; }
    bool unreadableLibrary() const { return unreadableLibrary_; }
    bool savingPins() const { return savingPins_; }
    bool clearingHistory() const { return clearingHistory_; }
    bool enteringCategories() const { return enteringCategories_; }
    int queuedMoves() const { return queuedMoves_; }
    int navigationGeneration() const { return navigationGeneration_; }
    int reloadGeneration() const { return reloadGeneration_; }
    bool lockPending() const { return lockPending_; }
    bool lockOpen() const;
    ParentalControl* parental() const { return parental_; }
    LivePreviewHolder& livePreview() { return *livePreview_; }
    QString lastMessage() const { return lastMessage_; }
    const PlayerPreferences& playerPreferences() const { return playerPreferences_; }
    void replacePlayerPreferences(const PlayerPreferences& preferences)
    {
        playerPreferences_ = preferences;
        emit changed();
    }
    // Opening content: play, authorizeAdult, protect, openRemote.
    OpeningContent* opening() const { return opening_; }
    RefreshInterval refreshInterval() const { return refreshInterval_; }
    // The shell's copies of the settings it shows (the settings save them, then set them here).
    void setRefreshInterval(RefreshInterval interval);
    void setContentRegion(const QString& region);

    bool wide() const { return windowWidth_ >= kWideWidth; }
    qreal windowWidth() const { return windowWidth_; }
    void setWindowWidth(qreal width);
    bool menuHidden() const { return wide() && isCategoryPage(page_) && contentEntered_; }
    Navigator* navigator() const;
    void setNavigator(Navigator* navigator);

    QQuickItem* contentEntry() const { return contentEntry_; }
    void setContentEntry(QQuickItem* item);
    QQuickItem* categoryEntry() const { return categoryEntry_; }
    void setCategoryEntry(QQuickItem* item);
    QQuickItem* categoryColumn() const { return categoryColumn_; }
    void setCategoryColumn(QQuickItem* item);
    QQuickItem* searchNavigation() const { return searchNavigation_; }
    void setSearchNavigation(QQuickItem* item);
    QQuickItem* settingsEntry() const { return settingsEntry_; }
    void setSettingsEntry(QQuickItem* item);
    QQuickItem* pageRegion() const { return pageRegion_; }
    void setPageRegion(QQuickItem* item);
    QQuickItem* menuColumn() const { return menuColumn_; }
    void setMenuColumn(QQuickItem* item);
    Q_INVOKABLE void setMenuEntry(int page, QQuickItem* item);
    // The category row last focused on a page, kept for the shell's lifetime.
    Q_INVOKABLE nuvaro::CategoryFocusMemory* categoryMemory(int page);
    Q_INVOKABLE QQuickItem* menuEntry(int page) const;
    // Visible in a window: a node that may take the focus.
    static bool attached(const QQuickItem* item);

    // Page switching and focus.
    Q_INVOKABLE void navigate(int page, bool enterCategories = false);
    Q_INVOKABLE void enterPageRegion();
    Q_INVOKABLE void showPrimaryMenu();
    Q_INVOKABLE void returnFromContent();
    // The menu column's key handler: true when the key was handled.
    Q_INVOKABLE bool menuKey(int key, bool isAutoRepeat = false);
    // The focus has entered (true) or left (false) the menu column.
    Q_INVOKABLE void menuFocusChanged(bool inside);
    // Up from the welcome content: to the header's search button when it is shown.
    Q_INVOKABLE bool upToHeader(int key);
    // Keys on the header's search button: Left leaves the content, Down moves downwards.
    Q_INVOKABLE bool searchNavigationKey(int key);
    // Down in the header actions while the library is empty: to the content entry.
    Q_INVOKABLE bool headerKey(int key);
    // The focus moved into the page content.
    Q_INVOKABLE void focusEnteredContent();
    // A hardware key event was seen (never consumed).
    Q_INVOKABLE void noteKeyUse() { setPointerUsed(false); }
    // Watches the window of the item for key events (noteKeyUse) and pointer presses, without
    // consuming them.
    Q_INVOKABLE void watchInput(QQuickItem* item);

    // The library view.
    QCoro::Task<> reload();
    Q_INVOKABLE void requestReload() { reload(); }
    QCoro::Task<> loadMore();
    Q_INVOKABLE void requestMore() { loadMore(); }
    Q_INVOKABLE void searchFor(const QString& text);
    // The search overlay: a changed text (starts the 250 ms pause), a submit, the clear button.
    Q_INVOKABLE void searchEdited(const QString& text);
    Q_INVOKABLE void searchSubmitted(const QString& text);
    Q_INVOKABLE void clearSearch();
    bool searchPending() const { return searchTimer_.isActive(); }
    Q_INVOKABLE void chooseGroup(const QString& group);
    // The category column's "all groups" row.
    Q_INVOKABLE void chooseAllGroups();
    Q_INVOKABLE void seeAllGroup(const QString& group);
    QCoro::Task<> toggleCategoryPin(QString group);
    Q_INVOKABLE void requestTogglePin(const QString& group) { toggleCategoryPin(group); }
    QCoro::Task<> toggleListFavorite(QString entryId);
    Q_INVOKABLE void requestToggleFavorite(const QString& entryId) { toggleListFavorite(entryId); }
    QCoro::Task<> refreshPlaylists();
    Q_INVOKABLE void requestRefresh() { refreshPlaylists(); }
    // After the confirmation dialog answered yes.
    QCoro::Task<> clearHistory();
    Q_INVOKABLE void confirmClearHistory() { clearHistory(); }
    QCoro::Task<> resetLibrary();
    Q_INVOKABLE void confirmResetLibrary() { resetLibrary(); }
    // Shows a short message at the bottom of the shell, replacing the one shown.
    Q_INVOKABLE void message(const QString& text);
    // The add-playlist dialog over the shell; when it has closed, for whatever reason, the
    // library view reloads.
    QCoro::Task<> add();
    Q_INVOKABLE void requestAdd() { add(); }

    // The cloud link (shell_cloud.cpp).
    CloudController* cloud() const;
    QObject* cloudObject() const;
    QString deviceLabel() const { return deviceLabel_; }
    bool cloudBusy() const;
    bool cloudUnlinked() const;
    // The account's branding (the program's current one): its logo address and bottom line, or "".
    QString brandLogo() const;
    QString brandBottomLine() const;
    QCoro::Task<> startCloud();
    void accountChanged();
    QCoro::Task<> showFirstPairing(QPointer<CloudController> controller);
    QCoro::Task<> remindAboutUpdate();
    // The welcome screen's invitation and the cloud card's Link button.
    Q_INVOKABLE void openPairing();
    // Back inside the shell, in order: out of a text field; the live page's own handler; back
    // to the menu on a wide window; to favourites. False when nothing took it (on favourites
    // with the menu focused).
    Q_INVOKABLE bool backChain();
    // The live page's Back handler (a function returning true when it handled the Back), or
    // null to remove it.
    Q_INVOKABLE void registerBackHandler(const QJSValue& handler);
    void registerBackHandler(std::function<bool()> handler);
    bool hasBackHandler() const { return bool(liveBack_); }

    // The parental control notified.
    void parentalChanged();
    // The application's lifecycle state changed.
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void appStateChanged();
    void changed();
    void layoutChanged();
    void focusNodesChanged();
    void searchFieldTextChanged();
    void messageShown(const QString& text);
    // The shell asks its QML to open the search overlay.
    void searchRequested();
    // A reload was applied or failed (for tests and benchmarks).
    void reloadFinished(int generation, bool applied);

private:
    void init();
    QCoro::Task<> reloadBody();
    QCoro::Task<> navigateSteps(int page, int generation, bool handOver, QPointer<QQuickItem> remembered);
    QCoro::Task<> handOver(int page, int generation, QPointer<QQuickItem> remembered);
    QCoro::Task<> afterFrame();
    QCoro::Task<> startSteps();
    QCoro::Task<> returnSteps();
    QCoro::Task<> showMenuSteps();
    void focusMenuEntryOfPage();
    void restoreCategoryFocus();
    bool includeAdultFor(const std::optional<QString>& group) const;
    QString text(const char* key) const;
    void setSearchFieldText(const QString& text);
    QQuickWindow* window() const;
    void closeRoutesAboveShell();
    bool livePreviewWanted() const;
    void checkLivePreview();

    QPointer<AppState> appState_;
    LibraryStore* store_ = nullptr;
    bool started_ = false;
    int startReads_ = 3;
    int running_ = 0;
    friend struct ShellTaskCount;
    bool shown_ = true;

    int page_ = Favorites;
    bool menuFocused_ = false;
    bool contentEntered_ = false;
    bool pointerUsed_ = false;
    bool refreshing_ = false;
    bool groupChosen_ = false;
    QString contentRegion_ = QStringLiteral("SE");
    qint64 entryCount_ = 0;
    ShellEntryModel* entries_;
    QList<Source> sources_;
    QStringList categories_;
    QSet<QString> pinned_;
    QMap<QString, qint64> usage_;
    bool savingPins_ = false;
    bool clearingHistory_ = false;
    ParentalControl* parental_ = nullptr;
    bool lockPending_ = false;
    QString searchText_;
    QString searchFieldText_;
    std::optional<QString> selectedGroup_;
    bool loading_ = true;
    bool hasMore_ = true;
    bool loadingMore_ = false;
    bool unreadableLibrary_ = false;
    bool sectionLoading_ = false;
    bool enteringCategories_ = false;
    int navigationGeneration_ = 0;
    int queuedMoves_ = 0;
    int reloadGeneration_ = 0;
    QTimer searchTimer_;
    std::unique_ptr<LivePreviewHolder> livePreview_;
    PlayerPreferences playerPreferences_;
    RefreshInterval refreshInterval_ = refresh_interval::defaultValue;
    bool previewCheckPending_ = false;
    int menuKeys_ = 0;
    QMetaObject::Connection lifecycle_;
    QString lastMessage_;
    OpeningContent* opening_ = nullptr;
    QPointer<CloudController> cloud_;
    QString deviceLabel_ = QStringLiteral("Nuvaro");
    void startCloudServices();
    void releaseCloud();
    void cloudForeground();
    std::function<bool()> liveBack_;

    qreal windowWidth_ = 1280;
    // What the entries shown were read for (the page, group and search of the last applied reload).
    struct AppliedView {
        int page;
        std::optional<QString> group;
        QString search;
    };
    std::optional<AppliedView> appliedView_;
    bool replacingEntries_ = false;
    QPointer<QQuickWindow> watchedWindow_;
    QPointer<Navigator> navigator_;
    QPointer<QQuickItem> contentEntry_, categoryEntry_, categoryColumn_, searchNavigation_, settingsEntry_,
        pageRegion_, menuColumn_;
    QPointer<QQuickItem> menuEntries_[kPageCount];
    CategoryFocusMemory* categoryMemories_[kPageCount] = {};
};

// Counts a running operation of the state for as long as it lives.
struct ShellTaskCount {
    QPointer<ShellState> state;
    explicit ShellTaskCount(ShellState* s) : state(s)
    {
        AppState::retainStore();
        if (s)
            ++s->running_;
    }
    ~ShellTaskCount()
    {
        if (state)
            --state->running_;
        AppState::releaseStore();
    }
    ShellTaskCount(const ShellTaskCount&) = delete;
    ShellTaskCount& operator=(const ShellTaskCount&) = delete;
};

}  // namespace nuvaro
