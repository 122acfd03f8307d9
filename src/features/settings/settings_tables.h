#pragma once
// The settings page as data: what the seven categories of the category layout hold for a given
// state of the shell (sources, player preferences, parental lock, appearance, region), and the
// labels and options of every choice. Pure functions over their inputs and a text table; the
// page's models and handlers (settings_controller.h) are built on them.

#include "appearance/player_preferences.h"
#include "data/library_records.h"
#include "data/refresh_policy.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <utility>

namespace nuvaro {

class AppLocalizations;

// One option of a choice sheet: the value it stands for, its label and its icon.
struct SettingsOption {
    QVariant value;
    QString label;
    QString icon;
    bool operator==(const SettingsOption&) const = default;
};

// What one element of a category's rows pane is.
enum class SettingsRowKind {
    Row,        // a focusable row: title, value, hint, icon, chevron
    Switch,     // a row with an on/off switch (one focus stop)
    Info,       // a static information box
    Gap,        // vertical space
    Palette,    // the palette picker
    Legal,      // the four legal and help link cards
    CloudCard,  // the web-account card (only with a cloud controller)
};

// Row identifiers that handlers act on. Playlist rows are "source:" + the source's id.
namespace settings_row {
inline constexpr const char* accountInfo = "account-info";
inline constexpr const char* cloudCard = "cloud-card";
inline constexpr const char* addPlaylist = "add-playlist";
inline constexpr const char* refreshInterval = "choose-refresh-interval";
inline constexpr const char* language = "choose-language";
inline constexpr const char* theme = "choose-theme";
inline constexpr const char* paletteGap = "palette-gap";
inline constexpr const char* palette = "palette-picker";
inline constexpr const char* controlsTimeout = "controls-timeout";
inline constexpr const char* engine = "player-engine";
inline constexpr const char* defaultAudio = "default-audio";
inline constexpr const char* defaultSubtitles = "default-subtitles";
inline constexpr const char* clock = "switch-clock";
inline constexpr const char* subtitleSize = "subtitle-size";
inline constexpr const char* buffer = "buffer";
inline constexpr const char* hardware = "switch-hardware";
inline constexpr const char* trakt = "switch-trakt";
inline constexpr const char* compactLists = "switch-compact-lists";
inline constexpr const char* fillScreen = "switch-fill-screen";
inline constexpr const char* parentalInfo = "parental-info";
inline constexpr const char* parentalPin = "configure-parental-pin";
inline constexpr const char* lockNow = "parental-lock-now";
inline constexpr const char* regionInfo = "region-info";
inline constexpr const char* region = "choose-region";
inline constexpr const char* storageInfo = "storage-info";
inline constexpr const char* aboutInfo = "about-info";
inline constexpr const char* legalGap = "legal-gap";
inline constexpr const char* legal = "legal-links";
inline const QString sourcePrefix = QStringLiteral("source:");
}  // namespace settings_row

// One element of a rows pane. A row without an action cannot be focused or activated.
struct SettingsRowSpec {
    QString id;
    SettingsRowKind kind = SettingsRowKind::Row;
    QString title;
    QString value;  // the current value of the setting; empty for none
    QString hint;   // the line under the title (an information box's body); empty for none
    QString icon;   // Material icon name
    bool actionable = false;
    bool chevron = false;
    bool checked = false;   // a switch's state
    int gap = 0;            // the height of a gap
    // Playlist rows: the source and whether it has a refresh button (not for local files).
    QString sourceId;
    bool refreshable = false;
    bool operator==(const SettingsRowSpec&) const = default;
};

struct SettingsCategorySpec {
    QString icon;
    QString title;
    QList<SettingsRowSpec> rows;
};

// The parental control's flags as the rows read them.
struct ParentalRowState {
    bool loaded = false;
    bool hasPin = false;
    bool corrupt = false;
    bool unlocked = false;
    bool lockOpen() const { return unlocked && !corrupt; }
};

// Everything the category layout is built from.
struct SettingsInputs {
    QList<Source> sources;
    RefreshInterval refreshInterval = refresh_interval::defaultValue;
    QString locale = QStringLiteral("en");      // the current language code
    QString themeMode = QStringLiteral("dark");  // "dark", "light" or "system"
    PlayerPreferences player;
    bool isTv = false;
    ParentalRowState parental;
    QString contentRegion = QStringLiteral("SE");
    bool cloudController = false;
    QString version;  // the build's version text, "1.0.11+927"
};

namespace settings {

// The fixed sentence after the Trakt hint, the same in every language.
inline const QString traktNotice = QStringLiteral("Nuvaro uses Trakt but is not endorsed or certified by Trakt.");

// The seven categories in order, with their rows.
QList<SettingsCategorySpec> categories(const SettingsInputs& in, const AppLocalizations& t);

// The region options in order: code → label.
QList<std::pair<QString, QString>> regionOptions(const AppLocalizations& t);
// The label of a region code; the code itself when the table lacks it.
QString regionLabel(const QString& code, const AppLocalizations& t);
QString refreshLabel(RefreshInterval interval, const AppLocalizations& t);
QString trackLanguageLabel(const QString& code, const AppLocalizations& t);
QList<SettingsOption> trackLanguageOptions(bool subtitles, const AppLocalizations& t);
QString subtitleSizeLabel(const QString& size, const AppLocalizations& t);
QString bufferLabel(const QString& buffer, const AppLocalizations& t);
QString themeLabel(const QString& mode, const AppLocalizations& t);
QString engineLabel(const QString& engine, const AppLocalizations& t);
QString secondsLabel(int seconds, const AppLocalizations& t);
// False only on a television whose engine is not "mpv".
bool hardwareSwitchApplies(bool isTv, const QString& engine);
// The version before its "+" ("1.0.11" of "1.0.11+927").
QString versionWithoutBuild(const QString& version);

// The options of each choice sheet, in display order.
QList<SettingsOption> refreshIntervalOptions(const AppLocalizations& t);
QList<SettingsOption> languageOptions();
QList<SettingsOption> themeOptions(const AppLocalizations& t);
QList<SettingsOption> regionChoiceOptions(const AppLocalizations& t);
QList<SettingsOption> controlsTimeoutOptions(const AppLocalizations& t);
QList<SettingsOption> engineOptions(const AppLocalizations& t);
QList<SettingsOption> subtitleSizeOptions(const AppLocalizations& t);
QList<SettingsOption> bufferOptions(const AppLocalizations& t);

// The glyph of a Material icon name in the icon font: the outlined variants of the names are
// drawn with the font's regular glyph.
QString iconGlyph(const QString& name);

}  // namespace settings

// The rows pane's Left rule over rectangles in one coordinate space: whether a traversable node
// other than the current one lies inside the pane, to the left of the current node (its right
// edge at most 1 px right of the current node's left edge) and overlapping it vertically. Only
// then does Left move by the standard directional search; otherwise it returns to the category.
struct SettingsFocusCandidate {
    QRectF rect;
    bool insidePane = true;
};
bool settingsLeftNeighbourExists(const QRectF& current, const QList<SettingsFocusCandidate>& others);

}  // namespace nuvaro
