/*
 * Turns a snapshot of the settings into the rows of the settings categories and supplies the
 * option lists for their choice sheets. categories() keeps no state between calls; it puts rows
 * together with the small builders at the top and words their values with the label functions.
 * Labels and options are tied by the stored value: a new size, buffer, theme or engine needs both
 * an option and a label branch, or its row shows the fallback label. The last function stands
 * apart: it is the geometric test by which the rows pane decides whether Left stays among the
 * rows.
 */
#include "features/settings/settings_tables.h"

#include "data/track_defaults.h"
#include "l10n/app_localizations.h"

namespace nuvaro::settings {

namespace {

// Base of the three titled builders below. It sets only id, kind, title and icon; whatever makes a
// row act is added by the caller.
SettingsRowSpec row(const char* id, QString title, QString icon)
{
    SettingsRowSpec r;
    r.id = QString::fromLatin1(id);
    r.kind = SettingsRowKind::Row;
    r.title = std::move(title);
    r.icon = std::move(icon);
    return r;
}

// A row with a value, a chevron and an action.
SettingsRowSpec choiceRow(const char* id, QString title, QString value, QString icon)
{
    SettingsRowSpec r = row(id, std::move(title), std::move(icon));
    r.value = std::move(value);
    r.actionable = true;
    r.chevron = true;
    return r;
}

// The state goes into checked; value and chevron are left at the defaults of the spec, unlike in
// choiceRow.
SettingsRowSpec switchRow(const char* id, QString title, QString hint, QString icon, bool checked)
{
    SettingsRowSpec r = row(id, std::move(title), std::move(icon));
    r.kind = SettingsRowKind::Switch;
    r.hint = std::move(hint);
    r.checked = checked;
    r.actionable = true;
    return r;
}

// The body text travels in hint. actionable is not touched here, unlike in the choice and switch
// builders.
SettingsRowSpec info(const char* id, QString icon, QString title, QString body)
{
    SettingsRowSpec r = row(id, std::move(title), std::move(icon));
    r.kind = SettingsRowKind::Info;
    r.hint = std::move(body);
    return r;
}

// For rows that are just a kind, with a gap where needed, and no title or icon. They still need an
// id, since the row model matches old and new rows by it.
SettingsRowSpec element(const char* id, SettingsRowKind kind, int gap = 0)
{
    SettingsRowSpec r;
    r.id = QString::fromLatin1(id);
    r.kind = kind;
    r.gap = gap;
    return r;
}

QString codeOfLocale(const QString& locale) { return canonicalLanguageCode(locale); }

}  // namespace

// Country names are written in their own language and stay the same in every app language; only
// the automatic entry is translated. regionLabel and regionChoiceOptions both read this list, so
// an entry added here reaches the row and the sheet together.
QList<std::pair<QString, QString>> regionOptions(const AppLocalizations& t)
{
    return {{QStringLiteral("auto"), t.regionAutomatic()},
            {QStringLiteral("SE"), QStringLiteral("Sverige")},
            {QStringLiteral("NO"), QStringLiteral("Norge")},
            {QStringLiteral("DK"), QStringLiteral("Danmark")},
            {QStringLiteral("FI"), QStringLiteral("Suomi")},
            {QStringLiteral("US"), QStringLiteral("United States")},
            {QStringLiteral("GB"), QStringLiteral("United Kingdom")},
            {QStringLiteral("DE"), QStringLiteral("Deutschland")},
            {QStringLiteral("FR"), QStringLiteral("France")},
            {QStringLiteral("ES"), QString::fromUtf8("España")}};
}

QString regionLabel(const QString& code, const AppLocalizations& t)
{
    for (const auto& [c, label] : regionOptions(t))
        if (c == code)
            return label;
    // A stored code outside the list is shown as it is: PL would read PL, while SE reads Sverige.
    return code;
}

QString refreshLabel(RefreshInterval interval, const AppLocalizations& t)
{
    switch (interval) {
    case RefreshInterval::every30m: return t.refreshEvery30m();
    case RefreshInterval::every1h: return t.refreshEvery1h();
    case RefreshInterval::every6h: return t.refreshEvery6h();
    case RefreshInterval::every12h: return t.refreshEvery12h();
    case RefreshInterval::every24h: return t.refreshEvery24h();
    case RefreshInterval::everyWeek: return t.refreshEveryWeek();
    case RefreshInterval::never: return t.refreshNever();
    }
    // Reached only by a value that matches no case. The switch has no default, so the compiler can
    // warn when a new interval lacks its label.
    return t.refreshEvery6h();
}

// An empty code means automatic and off means no subtitles. Both are settled before nameOf, which
// gets the remaining codes.
QString trackLanguageLabel(const QString& code, const AppLocalizations& t)
{
    if (code.isEmpty())
        return t.trackAutomatic();
    if (code == QLatin1String("off"))
        return t.subtitlesOff();
    return TrackDefaults::nameOf(code, t.localeName());
}

// The option values are the codes that trackLanguageLabel reads back, so a row shows the same text
// as the option picked for it.
QList<SettingsOption> trackLanguageOptions(bool subtitles, const AppLocalizations& t)
{
    QList<SettingsOption> out;
    out.append({QString(), t.trackAutomatic(), QStringLiteral("auto_awesome_outlined")});
    if (subtitles)
        out.append({QStringLiteral("off"), t.subtitlesOff(), QStringLiteral("subtitles_off")});
    for (const QString& code : TrackDefaults::codes())
        out.append({code, TrackDefaults::nameOf(code, t.localeName()), QStringLiteral("language")});
    return out;
}

QString subtitleSizeLabel(const QString& size, const AppLocalizations& t)
{
    if (size == QLatin1String("small"))
        return t.sizeSmall();
    if (size == QLatin1String("large"))
        return t.sizeLarge();
    // Any other value, normal included, reads as normal; bufferLabel falls back in the same way.
    return t.sizeNormal();
}

QString bufferLabel(const QString& buffer, const AppLocalizations& t)
{
    if (buffer == QLatin1String("short"))
        return t.bufferShort();
    if (buffer == QLatin1String("long"))
        return t.bufferLong();
    return t.bufferNormal();
}

QString themeLabel(const QString& mode, const AppLocalizations& t)
{
    if (mode == QLatin1String("light"))
        return t.light();
    if (mode == QLatin1String("system"))
        return t.system();
    // Dark is the fallback, so an unknown mode reads as dark.
    return t.dark();
}

QString engineLabel(const QString& engine, const AppLocalizations& t)
{
    return engine == QLatin1String("mpv") ? t.engineMpv() : t.engineAndroid();
}

QString secondsLabel(int seconds, const AppLocalizations& t)
{
    return QString::number(seconds) + QLatin1Char(' ') + t.secondsUnit();
}

// Off a TV the engine does not matter; on a TV the switch applies only with mpv. When this is
// false, categories() leaves the hardware row out.
bool hardwareSwitchApplies(bool isTv, const QString& engine) { return !isTv || engine == QLatin1String("mpv"); }

// Cuts at the first plus sign: in 1.4.2+37 it stands at index 5, and the five characters before it
// give 1.4.2. A version without a plus comes back whole.
QString versionWithoutBuild(const QString& version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    return plus < 0 ? version : version.left(plus);
}

// The option value is the interval's key, not the enum, so whoever takes the pick has to turn the
// key back into an interval.
QList<SettingsOption> refreshIntervalOptions(const AppLocalizations& t)
{
    QList<SettingsOption> out;
    for (RefreshInterval interval : refresh_interval::all)
        out.append({refresh_interval::key(interval), refreshLabel(interval, t),
                    interval == RefreshInterval::never ? QStringLiteral("sync_disabled") : QStringLiteral("schedule")});
    return out;
}

// Takes no translations: the names come straight from the appLanguages table.
QList<SettingsOption> languageOptions()
{
    QList<SettingsOption> out;
    for (const AppLanguage& language : appLanguages())
        out.append({language.code, language.name, QStringLiteral("language")});
    return out;
}

QList<SettingsOption> themeOptions(const AppLocalizations& t)
{
    return {{QStringLiteral("dark"), t.dark(), QStringLiteral("dark_mode_outlined")},
            {QStringLiteral("light"), t.light(), QStringLiteral("light_mode_outlined")},
            {QStringLiteral("system"), t.system(), QStringLiteral("brightness_auto_outlined")}};
}

QList<SettingsOption> regionChoiceOptions(const AppLocalizations& t)
{
    QList<SettingsOption> out;
    for (const auto& [code, label] : regionOptions(t))
        out.append({code, label, QStringLiteral("flag_outlined")});
    return out;
}

// The values are ints here, while the other lists carry strings. A stored timeout of 5 would still
// be worded correctly in its row, as secondsLabel formats any number, but it would match no option
// in this list.
QList<SettingsOption> controlsTimeoutOptions(const AppLocalizations& t)
{
    QList<SettingsOption> out;
    for (int seconds : {3, 4, 6, 8, 12})
        out.append({seconds, secondsLabel(seconds, t), QStringLiteral("schedule")});
    return out;
}

QList<SettingsOption> engineOptions(const AppLocalizations& t)
{
    return {{QString(), t.engineAndroid(), QStringLiteral("bolt_outlined")},
            {QStringLiteral("mpv"), t.engineMpv(), QStringLiteral("history")}};
}

QList<SettingsOption> subtitleSizeOptions(const AppLocalizations& t)
{
    return {{QStringLiteral("small"), t.sizeSmall(), QStringLiteral("text_fields")},
            {QStringLiteral("normal"), t.sizeNormal(), QStringLiteral("text_fields")},
            {QStringLiteral("large"), t.sizeLarge(), QStringLiteral("text_fields")}};
}

QList<SettingsOption> bufferOptions(const AppLocalizations& t)
{
    return {{QStringLiteral("short"), t.bufferShort(), QStringLiteral("downloading_outlined")},
            {QStringLiteral("normal"), t.bufferNormal(), QStringLiteral("downloading_outlined")},
            {QStringLiteral("long"), t.bufferLong(), QStringLiteral("downloading_outlined")}};
}

// Drops only a trailing _outlined: flag_outlined becomes flag, while lock_outline has a different
// ending and stays as it is.
QString iconGlyph(const QString& name)
{
    static const QString outlined = QStringLiteral("_outlined");
    return name.endsWith(outlined) ? name.chopped(outlined.size()) : name;
}

// The controller holds kCategoryCount models, one per category, so adding or dropping a category
// here means changing that constant too. Row ids have to stay the same from one build to the next:
// SettingsRowModel::replace tells a changed row from a new one by its id alone.
QList<SettingsCategorySpec> categories(const SettingsInputs& in, const AppLocalizations& t)
{
    QList<SettingsCategorySpec> out;
    // 1. Account and devices.
    {
        SettingsCategorySpec c{QStringLiteral("devices"), t.account(), {}};
        // One row either way, but with different ids, so a change of cloudController makes the
        // model swap the row instead of updating it.
        if (in.cloudController)
            c.rows.append(element(settings_row::cloudCard, SettingsRowKind::CloudCard));
        else
            c.rows.append(info(settings_row::accountInfo, QStringLiteral("devices"), t.account(), t.accountBody()));
        out.append(c);
    }
    // 2. Playlists.
    {
        SettingsCategorySpec c{QStringLiteral("playlist_play"), t.playlists(), {}};
        for (const Source& source : in.sources) {
            SettingsRowSpec r;
            // The prefix keeps playlist rows apart from the fixed ids in this category. The bare
            // id goes into sourceId, which is the form requestRefresh and requestRemove take.
            r.id = settings_row::sourcePrefix + source.id;
            r.title = source.name;
            r.hint = t.localOnly();
            r.icon = QStringLiteral("playlist_play");
            r.actionable = true;  // does nothing, so that the row takes the focus
            r.sourceId = source.id;
            // A playlist whose type is file is the one case without refresh; any other type gets
            // it.
            r.refreshable = stringMember(source.config, "type") != QLatin1String("file");
            c.rows.append(r);
        }
        // Stands outside the loop, so with no sources the category still offers this row and the
        // refresh interval.
        SettingsRowSpec add = row(settings_row::addPlaylist, t.addPlaylist(), QStringLiteral("add"));
        add.actionable = true;
        c.rows.append(add);
        c.rows.append(choiceRow(settings_row::refreshInterval, t.refreshInterval(), refreshLabel(in.refreshInterval, t),
                                QStringLiteral("sync")));
        out.append(c);
    }
    // 3. Appearance.
    {
        SettingsCategorySpec c{QStringLiteral("palette_outlined"), t.appearance(), {}};
        c.rows.append(choiceRow(settings_row::language, t.language(), appLanguageName(codeOfLocale(in.locale)),
                                QStringLiteral("translate")));
        c.rows.append(choiceRow(settings_row::theme, t.theme(), themeLabel(in.themeMode, t),
                                QStringLiteral("brightness_6_outlined")));
        // A gap is a row of the model like the others, so it counts in indexOf and in the row
        // count.
        c.rows.append(element(settings_row::paletteGap, SettingsRowKind::Gap, 12));
        c.rows.append(element(settings_row::palette, SettingsRowKind::Palette));
        out.append(c);
    }
    // 4. Playback.
    {
        const PlayerPreferences& p = in.player;
        SettingsCategorySpec c{QStringLiteral("play_circle_outline"), t.playbackSettings(), {}};
        c.rows.append(choiceRow(settings_row::controlsTimeout, t.controlsTimeout(), secondsLabel(p.hideSeconds, t),
                                QStringLiteral("timer_outlined")));
        // Off a TV the engine cannot be picked from these rows, though p.engine is still passed to
        // the hardware test below.
        if (in.isTv)
            c.rows.append(choiceRow(settings_row::engine, t.playerEngine(), engineLabel(p.engine, t),
                                    QStringLiteral("smart_display_outlined")));
        c.rows.append(choiceRow(settings_row::defaultAudio, t.defaultAudio(), trackLanguageLabel(p.audioLanguage, t),
                                QStringLiteral("volume_up_outlined")));
        c.rows.append(choiceRow(settings_row::defaultSubtitles, t.defaultSubtitles(),
                                trackLanguageLabel(p.subtitleLanguage, t), QStringLiteral("subtitles_outlined")));
        c.rows.append(switchRow(settings_row::clock, t.showPlayerClock(), QString(), QStringLiteral("access_time"), p.clock));
        c.rows.append(choiceRow(settings_row::subtitleSize, t.subtitleSize(), subtitleSizeLabel(p.subtitleSize, t),
                                QStringLiteral("format_size")));
        c.rows.append(choiceRow(settings_row::buffer, t.bufferSetting(), bufferLabel(p.buffer, t),
                                QStringLiteral("downloading_outlined")));
        // On a TV, changing the engine to mpv makes this row appear at the next build, between
        // buffer and trakt; the rows around it keep their ids and so stay in place in the model.
        if (hardwareSwitchApplies(in.isTv, p.engine))
            c.rows.append(switchRow(settings_row::hardware, t.hardwareDecoding(), t.hardwareDecodingHint(),
                                    QStringLiteral("memory_outlined"), p.hardwareDecoding));
        c.rows.append(switchRow(settings_row::trakt, t.traktSetting(), t.traktSettingHint() + QLatin1Char('\n') + traktNotice,
                                QStringLiteral("thumb_up_outlined"), p.traktOn));
        c.rows.append(switchRow(settings_row::compactLists, t.compactLists(), t.compactListsHint(),
                                QStringLiteral("density_small"), p.compactLists));
        c.rows.append(switchRow(settings_row::fillScreen, t.defaultFillScreen(), t.cropPictureHint(),
                                QStringLiteral("fit_screen_outlined"), p.fillScreen));
        out.append(c);
    }
    // 5. Parental lock.
    {
        SettingsCategorySpec c{QStringLiteral("lock_outline"), t.parentalControls(), {}};
        c.rows.append(info(settings_row::parentalInfo, QStringLiteral("lock_outline"), t.parentalControls(), t.parentalBody()));
        // Creating and changing the PIN share one id, so the row only gets a new title once a PIN
        // exists.
        SettingsRowSpec pin = row(settings_row::parentalPin,
                                  in.parental.hasPin ? t.changeParentalPin() : t.createParentalPin(),
                                  QStringLiteral("password"));
        // While the PIN state is loading the row has no action: no chevron, no focus.
        pin.actionable = in.parental.loaded;
        pin.chevron = true;
        c.rows.append(pin);
        // The row exists only while lockOpen() holds; the first build after that turns false drops
        // it.
        if (in.parental.lockOpen()) {
            SettingsRowSpec lock = row(settings_row::lockNow, t.parentalLockNow(), QStringLiteral("lock"));
            lock.actionable = true;
            c.rows.append(lock);
        }
        out.append(c);
    }
    // 6. Content and region.
    {
        SettingsCategorySpec c{QStringLiteral("public"), t.contentRegion(), {}};
        c.rows.append(info(settings_row::regionInfo, QStringLiteral("public"), t.contentRegion(), t.contentRegionHint()));
        c.rows.append(choiceRow(settings_row::region, t.contentRegion(), regionLabel(in.contentRegion, t),
                                QStringLiteral("flag_outlined")));
        out.append(c);
    }
    // 7. About.
    {
        SettingsCategorySpec c{QStringLiteral("info_outline"), t.about(), {}};
        c.rows.append(info(settings_row::storageInfo, QStringLiteral("shield_outlined"), t.localStorage(), t.localStorageBody()));
        // One hint holds both texts: the version without its build number, a line break, then the
        // about text.
        c.rows.append(info(settings_row::aboutInfo, QStringLiteral("info_outline"), t.about(),
                           t.aboutVersion(versionWithoutBuild(in.version)) + QLatin1Char('\n') + t.aboutBody()));
        c.rows.append(element(settings_row::legalGap, SettingsRowKind::Gap, 12));
        c.rows.append(element(settings_row::legal, SettingsRowKind::Legal));
        out.append(c);
    }
    return out;
}

}  // namespace nuvaro::settings

namespace nuvaro {

// Controls outside the pane, such as the category list, do not count, and an empty list gives
// false. The pane also calls this with a single candidate, to filter the controls by the same
// rule, so both uses have to agree. In a mirrored layout it passes mirrored rectangles, and left
// here then means right on screen.
bool settingsLeftNeighbourExists(const QRectF& current, const QList<SettingsFocusCandidate>& others)
{
    for (const SettingsFocusCandidate& c : others) {
        if (!c.insidePane)
            continue;
        // The extra 1 lets edges that touch or overlap slightly through: with current.left() at
        // 200, a right edge at 201 counts and one at 202 does not.
        const bool toTheLeft = c.rect.right() <= current.left() + 1;
        // Both comparisons are strict, so a control that merely touches is not beside: for a
        // current row from 100 to 140, one from 140 to 180 fails and one from 139 to 180 passes.
        const bool overlapsVertically = c.rect.top() < current.bottom() && c.rect.bottom() > current.top();
        if (toTheLeft && overlapsVertically)
            return true;
    }
    return false;
}

}  // namespace nuvaro
