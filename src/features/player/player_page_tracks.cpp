// The player page's tracks and presentation extras: the preferred tracks of each opening, the
// audio, subtitle and video track panels with their make-default switch, the playback
// information dialog and the hand-off to an external player.

#include "features/player/player_page_controller.h"

#include "data/track_defaults.h"
#include "features/dialogs/dialog_support.h"
#include "features/player/external_player.h"
#include "features/player/track_labels.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"

#include <QDebug>
#include <QQuickWindow>

namespace nuvaro {

namespace {

// Gives the panel's log line a visible word for an absent value.
QString orNull(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }

// Makes one entry for each track in the same order, so an index that bestIndex finds in this list
// also fits the track list it was built from. applyTrackDefaults relies on that; filtering here
// would shift the index.
std::vector<TrackDefaults::TrackLanguage> languagesOf(const std::vector<TrackInfo>& tracks)
{
    std::vector<TrackDefaults::TrackLanguage> out;
    out.reserve(tracks.size());
    for (const TrackInfo& t : tracks)
        out.push_back({t.language, t.title});
    return out;
}

// Leaves out the entries with ids "auto" and "no" and keeps the order of the others.
std::vector<TrackInfo> realTracks(const std::vector<TrackInfo>& tracks)
{
    std::vector<TrackInfo> out;
    for (const TrackInfo& t : tracks)
        if (PlayerPageController::realTrack(t.id))
            out.push_back(t);
    return out;
}

// The whole track travels inside the choice, so the panel's answer can go to the engine without a
// second lookup by id.
TrackChoice<TrackInfo> choiceOf(const TrackInfo& track, const AppLocalizations& texts, const QString& ui)
{
    const TrackLabel label = describeTrack(texts, ui, track.id, track.language, track.title);
    return TrackChoice<TrackInfo>{track, label.label, label.sublabel};
}

// The shortest decimal form that keeps a fractional digit: 1 → "1.0", 1.25 → "1.25".
QString rateText(double rate)
{
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    // Only plain whole numbers get the ending: 2 gives "2" and then "2.0", while 0.5 stays as it
    // is. The 'e' test spares exponents, and 'n' and 'i' spare "nan" and "inf".
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// Awaits a page task and ends with an empty QVariant whether it succeeded, was dismissed or threw;
// a failure goes to the log and no further. `what` is held as a bare pointer across the await, so
// it must live that long, as the callers' string literals do.
QCoro::Task<QVariant> completed(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("player: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("player: %s failed", what);
    }
    co_return QVariant();
}

}  // namespace

// "auto" and "no" stand for a way of choosing, not for a stream, so they have no language to match
// and no codec to show.
bool PlayerPageController::realTrack(const QString& id) { return id != u"auto" && id != u"no"; }

// Falls back to English when no texts are found for the context. The fallback is looked up once
// and then shared. Methods that resume after an await may come here with a context that has become
// null.
std::shared_ptr<const AppLocalizations> PlayerPageController::textsFor(const QQuickItem* context)
{
    if (auto texts = AppLocalizations::of(context))
        return texts;
    static const std::shared_ptr<const AppLocalizations> english = lookupAppLocalizations(u"en");
    return english;
}

void PlayerPageController::showMessage(QQuickItem* context, const QString& text)
{
    // Sent before the window is looked for, so listeners get the message even when there is no
    // window to show it in.
    emit messageShown(text);
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!window)
        return;
    // One message at a time: the one shown now makes way.
    for (QQuickItem* child : window->contentItem()->childItems())
        if (child->objectName() == u"dialogs.snackBar" && child->isVisible())
            QMetaObject::invokeMethod(child, "hide");
    showSnackBar(context, text);
}

// ---- track defaults ---------------------------------------------------------------------------

void PlayerPageController::applyTrackDefaults(const TrackLists& lists)
{
    // Counts only: the stream's address never goes into the log.
    qDebug().noquote() << QStringLiteral("Nuvaro applyTrackDefaults loaded=%1 applied=%2 audio=%3 sub=%4")
                              .arg(preferencesLoaded_ ? u"true" : u"false", tracksApplied_ ? u"true" : u"false")
                              .arg(lists.audio.size())
                              .arg(lists.subtitle.size());
    // Returning here leaves tracksApplied_ as it is, so a call made too early, before the
    // preferences or the engine are there, can be repeated. Once the flag is set, later track
    // lists change nothing, and a track picked by hand is not overridden.
    if (!preferencesLoaded_ || tracksApplied_ || disposed_ || !switcher_)
        return;
    // Without a real audio track the list counts as not ready: the flag stays unset and the
    // subtitle preference waits for a later call too.
    const std::vector<TrackInfo> audio = realTracks(lists.audio);
    if (audio.empty())
        return;
    // Set before the switches are started, because they run detached: a further call while they
    // are pending stops at the guard above.
    tracksApplied_ = true;
    const TrackSelection inUse = switcher_->state().track;
    // An empty preference means no wish, so the engine's own choice stands. If the best index is
    // 1, audio[1] is selected, unless its id is already the one in use.
    if (!preferences_.audioLanguage.isEmpty()) {
        const std::optional<int> best = TrackDefaults::bestIndex(preferences_.audioLanguage, languagesOf(audio));
        if (best && audio[size_t(*best)].id != inUse.audio.id)
            startDetached(switcher_->setAudioTrack(audio[size_t(*best)]));
    }
    // "off" and empty differ: "off" actively turns subtitles off, while empty leaves them as the
    // engine has them.
    if (preferences_.subtitleLanguage == u"off") {
        startDetached(switcher_->setSubtitleTrack(TrackInfo::none(TrackKind::Subtitle)));
    } else if (!preferences_.subtitleLanguage.isEmpty()) {
        const std::vector<TrackInfo> subtitles = realTracks(lists.subtitle);
        const std::optional<int> best =
            TrackDefaults::bestIndex(preferences_.subtitleLanguage, languagesOf(subtitles));
        if (best)
            startDetached(switcher_->setSubtitleTrack(subtitles[size_t(*best)]));
    }
}

// Compares language codes and not ids, so a second track in the same language counts as the
// default as well. A track that yields no code never equals a stored preference.
bool PlayerPageController::isDefaultTrack(bool subtitles) const
{
    const QString& preference = subtitles ? preferences_.subtitleLanguage : preferences_.audioLanguage;
    if (preference.isEmpty() || !switcher_)
        return false;
    const TrackSelection inUse = switcher_->state().track;
    // tracks() asks for "off" to be stored only from the subtitle panel, so this case reads the
    // subtitle track directly.
    if (preference == u"off")
        return inUse.subtitle.id == u"no";
    const TrackInfo& track = subtitles ? inUse.subtitle : inUse.audio;
    return TrackDefaults::codeOf(track.language, track.title) == preference;
}

// Names the default only while it is in use. With the subtitle preference "off" and subtitle id
// "no", the label is the make-default text, ": " and the subtitles-off text; with another subtitle
// track chosen it is the make-default text alone.
QString PlayerPageController::defaultLabel(bool subtitles, const AppLocalizations& texts) const
{
    const QString& preference = subtitles ? preferences_.subtitleLanguage : preferences_.audioLanguage;
    if (preference.isEmpty() || !isDefaultTrack(subtitles))
        return texts.makeDefault();
    const QString name =
        preference == u"off" ? texts.subtitlesOff() : TrackDefaults::nameOf(preference, uiLanguageCode(texts));
    return texts.makeDefault() + QStringLiteral(": ") + name;
}

// Stores the language of a chosen track as the default and then announces it. What is stored is a
// code found from language and title, or "off" when `none` is set. A track that yields no code
// leaves the preferences unchanged and shows no message.
QCoro::Task<> PlayerPageController::rememberDefault(std::optional<QString> language, bool subtitles,
                                                    std::optional<QString> title, bool none, QQuickItem* context)
{
    const std::optional<QString> code = none ? std::optional<QString>(QStringLiteral("off"))
                                             : TrackDefaults::codeOf(language, title);
    if (!code)
        co_return;
    QPointer<PlayerPageController> self(this);
    QPointer<QQuickItem> where(context);
    PlayerPreferences::Changes changes;
    if (subtitles)
        changes.subtitleLanguage = *code;
    else
        changes.audioLanguage = *code;
    // The member changes before the save, so isDefaultTrack goes by the new default while the save
    // is still pending. The save itself works on a copy in this coroutine's frame, because the
    // page and its member may be gone before it ends.
    preferences_ = preferences_.copyWith(changes);
    const PlayerPreferences saved = preferences_;
    auto saving = saved.save(*setup_.store);
    co_await saving;
    // The pointer must be tested first, since disposed_ is itself a member of the object that may
    // have been destroyed during the await.
    if (!self || disposed_)
        co_return;
    const auto texts = textsFor(where);
    const QString name = none ? texts->subtitlesOff() : TrackDefaults::nameOf(*code, uiLanguageCode(*texts));
    showMessage(where, (subtitles ? texts->defaultSubtitles() : texts->defaultAudio()) + QStringLiteral(": ") + name);
}

// ---- track panels ------------------------------------------------------------------------------

QCoro::Task<> PlayerPageController::tracks(bool subtitles, QQuickItem* context)
{
    if (disposed_ || !switcher_)
        co_return;
    QPointer<PlayerPageController> self(this);
    QPointer<QQuickItem> where(context);
    const auto texts = textsFor(context);
    const QString ui = uiLanguageCode(*texts);
    // Starts switched on when the track in use is already the default. Picking another track
    // without touching the switch therefore moves the default along: from "sv" in use to an
    // English track, the stored code becomes "en". The panel gets a bare pointer, so this frame
    // must own the switch until its value is read after the last await.
    auto makeDefault = std::make_unique<BoolNotifier>(isDefaultTrack(subtitles));
    const QString label = defaultLabel(subtitles, *texts);

    // Rows and marked row come from one snapshot, so they agree with each other even if the
    // engine's lists change while the panel is open.
    const EngineState state = switcher_->state();
    QList<TrackChoice<TrackInfo>> rows;
    std::optional<TrackInfo> current;
    if (subtitles) {
        const TrackInfo off = TrackInfo::none(TrackKind::Subtitle);
        // The off row is made here and placed first; an entry "no" in the engine's list is skipped
        // below so that it does not appear twice.
        rows.append(choiceOf(off, *texts, ui));
        for (const TrackInfo& t : state.tracks.subtitle)
            if (t.id != u"no")
                rows.append(choiceOf(t, *texts, ui));
        // Tested apart from the list, so that the off row is marked even when the engine lists no
        // "no" entry. If nothing matches, `current` stays empty.
        if (off.id == state.track.subtitle.id) {
            current = off;
        } else {
            for (const TrackInfo& t : state.tracks.subtitle)
                if (t.id == state.track.subtitle.id) {
                    current = t;
                    break;
                }
        }
    } else {
        // Audio gets no off row, but an "auto" entry is kept and can be picked.
        for (const TrackInfo& t : state.tracks.audio)
            if (t.id != u"no")
                rows.append(choiceOf(t, *texts, ui));
        for (const TrackInfo& t : state.tracks.audio)
            if (t.id == state.track.audio.id) {
                current = t;
                break;
            }
    }

    auto shown = showTrackPanel<TrackInfo>(context, rows, texts->chooseTrack(), current,
                                           subtitles ? texts->subtitles() : texts->sound(), makeDefault.get(), label,
                                           setup_.trackPanel);
    const std::optional<TrackInfo> picked = co_await shown;
    qDebug().noquote() << (subtitles ? QStringLiteral("Nuvaro subtitle panel picked: ")
                                     : QStringLiteral("Nuvaro audio panel picked: "))
                              + (picked ? picked->id : QStringLiteral("null")) + u' '
                              + (picked ? orNull(picked->language) : QStringLiteral("null"));
    // A dismissed panel changes neither the track nor the default, even if the switch was flipped.
    if (!picked || !self || disposed_)
        co_return;
    // The shared copy keeps the engine alive through the await, even if the page lets go of
    // switcher_ meanwhile.
    std::shared_ptr<SwitchableEngine> engine = switcher_;
    if (subtitles) {
        auto selecting = engine->setSubtitleTrack(*picked);
        co_await selecting;
    } else {
        auto selecting = engine->setAudioTrack(*picked);
        co_await selecting;
    }
    // Reached only when the engine call ended without an exception, so a failed switch never
    // becomes the default.
    if (!self || disposed_ || !makeDefault->value())
        co_return;
    auto remembering = rememberDefault(picked->language, subtitles, picked->title, subtitles && picked->id == u"no",
                                       where);
    co_await remembering;
}

// Follows the same path as tracks(), but has no off row and stores no default: the panel gets
// neither a switch nor a label for one.
QCoro::Task<> PlayerPageController::videoTracks(QQuickItem* context)
{
    if (disposed_ || !switcher_)
        co_return;
    QPointer<PlayerPageController> self(this);
    const auto texts = textsFor(context);
    const QString ui = uiLanguageCode(*texts);
    const EngineState state = switcher_->state();
    QList<TrackChoice<TrackInfo>> rows;
    std::optional<TrackInfo> current;
    for (const TrackInfo& t : state.tracks.video) {
        if (t.id == u"no")
            continue;
        rows.append(choiceOf(t, *texts, ui));
        // The first match wins if an id occurs twice.
        if (!current && t.id == state.track.video.id)
            current = t;
    }
    auto shown = showTrackPanel<TrackInfo>(context, rows, texts->chooseTrack(), current, texts->videoTrack(), nullptr,
                                           std::nullopt, setup_.trackPanel);
    const std::optional<TrackInfo> picked = co_await shown;
    if (!picked || !self || disposed_)
        co_return;
    std::shared_ptr<SwitchableEngine> engine = switcher_;
    auto selecting = engine->setVideoTrack(*picked);
    co_await selecting;
}

// ---- playback information ----------------------------------------------------------------------

PlayerPageController::PlaybackInformation PlayerPageController::playbackInformationOf(const EngineState& state,
                                                                                      const QString& name,
                                                                                      const AppLocalizations& texts)
{
    const std::vector<TrackInfo> video = realTracks(state.tracks.video);
    std::optional<TrackInfo> track;
    for (const TrackInfo& t : video)
        if (t.id == state.track.video.id) {
            track = t;
            break;
        }
    // With "auto" selected no listed id matches. A lone video track must then be the one meant;
    // with two or more it stays open, and the codec and frame rate lines are left out.
    if (!track && video.size() == 1)
        track = video.front();

    // An unknown value drops its whole line. Only the playback rate and the buffer are listed in
    // every case.
    PlaybackInformation info{name, {}};
    const QString sep = QStringLiteral(": ");
    if (state.width && state.height)
        info.lines << texts.videoResolution() + sep + QString::number(*state.width) + QStringLiteral(" × ")
                          + QString::number(*state.height);
    if (state.pixelFormat)
        info.lines << texts.videoPixelFormat() + sep + *state.pixelFormat;
    if (track && track->codec)
        info.lines << texts.videoCodec() + sep + *track->codec;
    // Two decimals, so 23.976 reads "23.98 FPS".
    if (track && track->frameRate)
        info.lines << texts.sourceFrameRate() + sep + QString::number(*track->frameRate, 'f', 2) + QStringLiteral(" FPS");
    info.lines << texts.playbackRate() + sep + rateText(state.rate) + QStringLiteral("×");
    // The cast cuts off fractions: 2900 ms reads "2 s".
    const qint64 bufferSeconds = std::chrono::duration_cast<std::chrono::seconds>(state.buffer).count();
    info.lines << texts.bufferSetting() + sep + QString::number(bufferSeconds) + QStringLiteral(" s");
    return info;
}

// The texts are worked out once, before the dialog opens, and do not follow later changes. No
// member is touched after the await, so no check for a destroyed page is needed there.
QCoro::Task<> PlayerPageController::playbackInformation(QQuickItem* context)
{
    if (disposed_ || !switcher_)
        co_return;
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    const auto texts = textsFor(context);
    const PlaybackInformation info = playbackInformationOf(switcher_->state(), current_.name, *texts);
    auto shown = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/PlaybackInformationDialog.qml")),
                                          {{QStringLiteral("name"), info.name}, {QStringLiteral("lines"), info.lines}},
                                          Route::Dialog);
    co_await shown;
}

// ---- external player ---------------------------------------------------------------------------

QCoro::Task<> PlayerPageController::externalPlayer(QQuickItem* context)
{
    if (disposed_ || !switcher_)
        co_return;
    QPointer<PlayerPageController> self(this);
    QPointer<QQuickItem> where(context);
    std::shared_ptr<SwitchableEngine> engine = switcher_;
    // Read before the pause, which would otherwise hide whether playback has to be resumed.
    const bool wasPlaying = engine->state().playing;
    auto pausing = engine->pause();
    co_await pausing;
    if (!self)
        co_return;
    // The order is pause, save, hand over, each awaited, so the external player is offered the
    // entry only after this page has finished both.
    auto saving = save();
    co_await saving;
    if (!self)
        co_return;
    // A copy, so that the address and name offered stay those of one entry if current_ changes
    // during the await.
    const LibraryChannel entry = current_;
    auto offering = openExternalPlayer(entry.url, entry.name);
    const bool taken = co_await offering;
    // When the entry is taken, playback here stays paused and no message appears.
    if (taken)
        co_return;
    // Only playback that was running is resumed; the message below comes in both cases. The page
    // is checked again there because play() is awaited in between.
    if (wasPlaying && self && !disposed_) {
        auto playing = engine->play();
        co_await playing;
    }
    if (self && !disposed_)
        showMessage(where, textsFor(where)->externalUnavailable());
}

// ---- QML actions -------------------------------------------------------------------------------

QCoro::QmlTask PlayerPageController::showTracks(bool subtitles, QQuickItem* context)
{
    // QCoro tasks start at once, so tracks() has already run to its first wait when completed()
    // takes it over. An exception thrown before that is kept in the task and surfaces at the
    // await.
    return completed(tracks(subtitles, context), subtitles ? "subtitle panel" : "audio panel");
}

QCoro::QmlTask PlayerPageController::showVideoTracks(QQuickItem* context)
{
    return completed(videoTracks(context), "video panel");
}

QCoro::QmlTask PlayerPageController::showPlaybackInformation(QQuickItem* context)
{
    return completed(playbackInformation(context), "playback information");
}

QCoro::QmlTask PlayerPageController::offerExternalPlayer(QQuickItem* context)
{
    // If the pause or the save throws, the hand-off is skipped and the failure shows only in the
    // log.
    return completed(externalPlayer(context), "external player");
}

}  // namespace nuvaro
