// The player page's tracks with a scripted engine and a real library file: preferred tracks at
// each opening, the panels' rows and their make-default switch, the information lines and the
// external-player action on a desktop that has no native handler.

#include "cloud/remote_control.h"
#include "data/library_store.h"
#include "features/player/player_page_controller.h"
#include "l10n/app_localizations.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "tst_player_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;

namespace {

using OptText = std::optional<QString>;

TrackInfo track(TrackKind kind, const QString& id, OptText language = std::nullopt, OptText title = std::nullopt)
{
    TrackInfo t;
    t.kind = kind;
    t.id = id;
    t.language = std::move(language);
    t.title = std::move(title);
    return t;
}
TrackInfo audio(const QString& id, OptText language, OptText title = std::nullopt)
{
    return track(TrackKind::Audio, id, std::move(language), std::move(title));
}
TrackInfo subtitle(const QString& id, OptText language, OptText title = std::nullopt)
{
    return track(TrackKind::Subtitle, id, std::move(language), std::move(title));
}

// The lists as libmpv gives them: the two pseudo-tracks first, then the stream's tracks.
TrackLists listsOf(const std::vector<TrackInfo>& audioTracks, const std::vector<TrackInfo>& subtitleTracks)
{
    TrackLists lists = TrackLists::pseudoOnly();
    lists.audio.insert(lists.audio.end(), audioTracks.begin(), audioTracks.end());
    lists.subtitle.insert(lists.subtitle.end(), subtitleTracks.begin(), subtitleTracks.end());
    return lists;
}

// A film with English and Swedish sound and English, Swedish and Finnish subtitles.
TrackLists filmTracks()
{
    return listsOf({audio("1", QStringLiteral("eng"), QStringLiteral("English")),
                    audio("2", QStringLiteral("swe"), QStringLiteral("Svenska"))},
                   {subtitle("3", QStringLiteral("eng")), subtitle("4", QStringLiteral("swe"), QStringLiteral("SDH")),
                    subtitle("5", QStringLiteral("fin"))});
}

LibraryChannel film(const QString& id)
{
    LibraryChannel c = makeChannel(id, QStringLiteral("Film ") + id, QStringLiteral("Films"), QStringLiteral("vod"));
    c.url = QStringLiteral("http://127.0.0.1:9/") + id;
    return c;
}

// What the scripted panel was shown, and what it answers.
struct PanelScript {
    std::vector<TrackPanelRequest> shown;
    std::optional<int> choose;     // the row index to choose; nothing dismisses
    std::optional<bool> flipTo;    // sets the make-default switch before answering
};

struct Harness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ManualTimers timers{clock};
    LibraryFixture library{clock};
    LibraryPlayerStore libraryStore{library.store()};
    RecordingStore store{libraryStore};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    PanelScript panel;
    std::vector<bool> reports;
    std::unique_ptr<PlayerPageController> page;

    explicit Harness(const QList<LibraryChannel>& stored) { library.insert(makeSource(QStringLiteral("src")), stored); }

    PlayerPageController& make(const LibraryChannel& first)
    {
        PlayerPageController::Setup setup;
        setup.store = &store;
        setup.channel = first;
        setup.channels = {first};
        setup.opened = [this](bool ok) { reports.push_back(ok); };
        setup.createEngine = [this](const SharedPlayback*) -> std::shared_ptr<PlaybackEngine> { return engine; };
        setup.timers = timers.factory();
        setup.clock = clock;
        setup.wakeLock = [](bool) {};
        setup.trackPanel = [this](QQuickItem*, TrackPanelRequest request) -> QCoro::Task<std::optional<int>> {
            return answer(std::move(request));
        };
        page = std::make_unique<PlayerPageController>(std::move(setup));
        return *page;
    }
    QCoro::Task<std::optional<int>> answer(TrackPanelRequest request)
    {
        if (panel.flipTo && request.makeDefault)
            request.makeDefault->setValue(*panel.flipTo);
        panel.shown.push_back(request);
        co_return panel.choose;
    }
    void startAndOpen()
    {
        page->start();
        // The load has been issued (the fake stream plays only when a test says so).
        QVERIFY(waitUntil([&] { return page->started() && page->openingsIdle(); }));
    }
    void setPreference(const QString& key, const QString& value)
    {
        runTask(library.store().setPreference(key, value));
    }
    std::optional<QString> preference(const QString& key) { return runTask(library.store().preference(key)); }
    // The track stream delivers the lists (through the wrapper, a later turn of the loop).
    void deliverTracks(const TrackLists& lists)
    {
        engine->current.tracks = lists;
        engine->tracks.add(lists);
        ManualTimers::settle();
    }
    QStringList trackCalls() const
    {
        QStringList out;
        for (const QString& c : engine->calls)
            if (c.startsWith(u"audio ") || c.startsWith(u"subtitle ") || c.startsWith(u"video "))
                out << c;
        return out;
    }
    static QStringList labels(const TrackPanelRequest& r)
    {
        QStringList out;
        for (const QVariant& row : r.rows) {
            const QVariantMap m = row.toMap();
            out << m.value(QStringLiteral("label")).toString() +
                       (m.contains(QStringLiteral("sublabel")) ? u'|' + m.value(QStringLiteral("sublabel")).toString()
                                                              : QString());
        }
        return out;
    }
};

// The player's diagnostic lines written while it lives.
class DiagnosticLines {
public:
    DiagnosticLines()
    {
        sink_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.startsWith(u"Nuvaro "))
                sink_->lines << m;
        });
    }
    ~DiagnosticLines()
    {
        qInstallMessageHandler(previous_);
        sink_ = nullptr;
    }
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;

private:
    static inline DiagnosticLines* sink_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

class TestPlayerTracks : public QObject {
    Q_OBJECT

private slots:
    void init() { RemoteControl::instance().clear(); }

    void defaultsAtEachOpening_data()
    {
        QTest::addColumn<QString>("audioLang");
        QTest::addColumn<QString>("subtitleLang");
        QTest::addColumn<QString>("audioInUse");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("automatic: nothing chosen") << "" << "" << "1" << QStringList{};
        QTest::newRow("Swedish sound and subtitles") << "sv" << "sv" << "1"
                                                     << QStringList{"audio 2", "subtitle 4"};
        // The audio default in use already is not chosen again; the subtitle default always is.
        QTest::newRow("English sound in use") << "en" << "en" << "1" << QStringList{"subtitle 3"};
        QTest::newRow("subtitles off") << "" << "off" << "1" << QStringList{"subtitle no"};
        QTest::newRow("language the stream lacks") << "de" << "fi" << "1" << QStringList{"subtitle 5"};
    }
    void defaultsAtEachOpening()
    {
        QFETCH(QString, audioLang);
        QFETCH(QString, subtitleLang);
        QFETCH(QString, audioInUse);
        QFETCH(QStringList, calls);
        const LibraryChannel a = film(QStringLiteral("a"));
        Harness h({a});
        h.setPreference(QStringLiteral("player.audioLang"), audioLang);
        h.setPreference(QStringLiteral("player.subtitleLang"), subtitleLang);
        h.engine->current.track.audio = audio(audioInUse, std::nullopt);
        h.make(a);
        h.startAndOpen();
        QVERIFY(h.page->preferencesLoaded());
        // Only the pseudo-tracks so far: nothing is applied, nothing marked.
        h.deliverTracks(TrackLists::pseudoOnly());
        QVERIFY(!h.page->tracksApplied());
        h.deliverTracks(filmTracks());
        QVERIFY(h.page->tracksApplied());
        QCOMPARE(h.trackCalls(), calls);
        // Once per opening: a later track change applies nothing.
        h.deliverTracks(filmTracks());
        QCOMPARE(h.trackCalls(), calls);
    }

    void tracksBeforeThePreferencesWaitForThem()
    {
        const LibraryChannel a = film(QStringLiteral("a"));
        Harness h({a});
        h.setPreference(QStringLiteral("player.subtitleLang"), QStringLiteral("off"));
        h.make(a);
        // The borrowed-player case: real tracks are known before the page has read anything.
        h.engine->current.tracks = filmTracks();
        h.page->applyTrackDefaults(filmTracks());
        QVERIFY(!h.page->tracksApplied());
        QVERIFY(h.trackCalls().isEmpty());
        h.startAndOpen();
        // Read, then applied at once; the opening that followed starts over for its stream.
        QVERIFY(h.trackCalls().contains(QStringLiteral("subtitle no")));
        QVERIFY(!h.page->tracksApplied());
        h.deliverTracks(filmTracks());
        QCOMPARE(h.trackCalls(), (QStringList{"subtitle no", "subtitle no"}));
    }

    void diagnosticLines()
    {
        LibraryChannel a = film(QStringLiteral("a"));
        a.url = QStringLiteral("http://viewer:secret@127.0.0.1:9/a?token=t");
        Harness h({a});
        h.setPreference(QStringLiteral("player.audioLang"), QStringLiteral("sv"));
        h.make(a);
        DiagnosticLines log;
        // Before the preferences are read, then as the opening's tracks arrive, then once applied.
        h.page->applyTrackDefaults(filmTracks());
        QCOMPARE(log.take(), QStringList{"Nuvaro applyTrackDefaults loaded=false applied=false audio=4 sub=5"});
        h.startAndOpen();
        log.take();
        h.deliverTracks(TrackLists::pseudoOnly());
        h.deliverTracks(filmTracks());
        h.page->applyTrackDefaults(filmTracks());
        QCOMPARE(log.take(), (QStringList{"Nuvaro applyTrackDefaults loaded=true applied=false audio=2 sub=2",
                                          "Nuvaro applyTrackDefaults loaded=true applied=false audio=4 sub=5",
                                          "Nuvaro applyTrackDefaults loaded=true applied=true audio=4 sub=5"}));

        // The pick of each panel: its id and language, "null" for what is absent.
        h.panel.choose = 2;
        runTask(h.page->tracks(false, nullptr));
        h.panel.choose = 0;
        runTask(h.page->tracks(true, nullptr));
        h.panel.choose.reset();
        runTask(h.page->tracks(true, nullptr));
        QCOMPARE(log.take(), (QStringList{"Nuvaro audio panel picked: 2 swe", "Nuvaro subtitle panel picked: no null",
                                          "Nuvaro subtitle panel picked: null null"}));
    }

    void audioPanelRowsAndMakeDefault()
    {
        const LibraryChannel a = film(QStringLiteral("a"));
        Harness h({a});
        h.make(a);
        h.startAndOpen();
        h.deliverTracks(filmTracks());
        h.engine->current.track.audio = filmTracks().audio[2];
        QSignalSpy messages(h.page.get(), &PlayerPageController::messageShown);

        // Pick Svenska with the switch on.
        h.panel.choose = 2;
        h.panel.flipTo = true;
        runTask(h.page->tracks(false, nullptr));
        QCOMPARE(h.panel.shown.size(), size_t(1));
        const TrackPanelRequest& shown = h.panel.shown[0];
        // No "off" row for sound; the automatic row stays; the one in use is selected.
        QCOMPARE(Harness::labels(shown), (QStringList{"Automatic", "English", "Swedish"}));
        QCOMPARE(shown.selected, 1);
        QCOMPARE(shown.title, QStringLiteral("Audio track"));
        QCOMPARE(shown.hint, QStringLiteral("Choose a track to switch to"));
        QCOMPARE(shown.makeDefaultLabel, OptText(QStringLiteral("Use as default")));
        QVERIFY(shown.makeDefault.isNull());  // the switch went with the panel's work

        QCOMPARE(h.engine->calls.filter(QStringLiteral("audio ")).last(), QStringLiteral("audio 2"));
        QCOMPARE(h.preference(QStringLiteral("player.audioLang")), OptText(QStringLiteral("sv")));
        QCOMPARE(h.page->preferences().audioLanguage, QStringLiteral("sv"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Default sound: Swedish"));

        // The switch now starts on, and its label names the default.
        h.panel.choose.reset();
        h.panel.flipTo.reset();
        QVERIFY(h.page->isDefaultTrack(false));
        runTask(h.page->tracks(false, nullptr));
        QCOMPARE(h.panel.shown[1].makeDefaultLabel, OptText(QStringLiteral("Use as default: Swedish")));
        QCOMPARE(h.panel.shown[1].selected, 2);
        QCOMPARE(messages.size(), 1);

        // A new stream of a later page picks the stored language.
        const LibraryChannel b = film(QStringLiteral("b"));
        Harness next({b});
        runTask(next.library.store().setPreference(QStringLiteral("player.audioLang"),
                                                   *h.preference(QStringLiteral("player.audioLang"))));
        next.make(b);
        next.startAndOpen();
        next.deliverTracks(filmTracks());
        QCOMPARE(next.trackCalls(), QStringList{"audio 2"});
    }

    void subtitlePanelOffAndUnsupportedLanguages()
    {
        const LibraryChannel a = film(QStringLiteral("a"));
        Harness h({a});
        h.make(a);
        h.startAndOpen();
        TrackLists lists = filmTracks();
        lists.subtitle.push_back(subtitle("6", QStringLiteral("pol"), QStringLiteral("Polski")));
        h.deliverTracks(lists);
        h.engine->current.track.subtitle = TrackInfo::none(TrackKind::Subtitle);
        QSignalSpy messages(h.page.get(), &PlayerPageController::messageShown);

        // The off row first, the automatic row kept, the off row selected.
        h.panel.choose = 0;
        h.panel.flipTo = true;
        runTask(h.page->tracks(true, nullptr));
        const TrackPanelRequest& shown = h.panel.shown[0];
        QCOMPARE(Harness::labels(shown),
                 (QStringList{"Off", "Automatic", "English", "Swedish|SDH", "Finnish", "Polish|Polski"}));
        QCOMPARE(shown.selected, 0);
        QCOMPARE(shown.title, QStringLiteral("Subtitles"));
        QCOMPARE(h.preference(QStringLiteral("player.subtitleLang")), OptText(QStringLiteral("off")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Default subtitles: Off"));
        QCOMPARE(h.page->defaultLabel(true, *lookupAppLocalizations(u"en")), QStringLiteral("Use as default: Off"));
        QCOMPARE(h.page->defaultLabel(true, *lookupAppLocalizations(u"sv")), QStringLiteral("Använd som standard: Av"));

        // Polish is outside the supported list: the track changes, nothing is stored.
        h.panel.choose = 5;
        runTask(h.page->tracks(true, nullptr));
        QCOMPARE(h.engine->calls.filter(QStringLiteral("subtitle ")).last(), QStringLiteral("subtitle 6"));
        QCOMPARE(h.preference(QStringLiteral("player.subtitleLang")), OptText(QStringLiteral("off")));
        QCOMPARE(messages.size(), 1);
        QVERIFY(!h.page->isDefaultTrack(true));

        // Switch left off: the track changes, nothing is stored.
        h.panel.choose = 3;
        h.panel.flipTo = false;
        runTask(h.page->tracks(true, nullptr));
        QCOMPARE(h.engine->calls.filter(QStringLiteral("subtitle ")).last(), QStringLiteral("subtitle 4"));
        QCOMPARE(h.preference(QStringLiteral("player.subtitleLang")), OptText(QStringLiteral("off")));

        // Dismissed: nothing changes.
        const int before = int(h.engine->calls.size());
        h.panel.choose.reset();
        h.panel.flipTo = true;
        runTask(h.page->tracks(true, nullptr));
        QCOMPARE(int(h.engine->calls.size()), before);
        QCOMPARE(messages.size(), 1);
    }

    void videoPanel()
    {
        const LibraryChannel a = film(QStringLiteral("a"));
        Harness h({a});
        h.make(a);
        h.startAndOpen();
        TrackInfo v1 = track(TrackKind::Video, QStringLiteral("1"), std::nullopt, QStringLiteral("Main"));
        TrackInfo v2 = track(TrackKind::Video, QStringLiteral("2"), QStringLiteral("eng"), QStringLiteral("Commentary"));
        h.engine->current.tracks.video = {TrackInfo::automatic(TrackKind::Video), TrackInfo::none(TrackKind::Video),
                                          v1, v2};
        h.engine->current.track.video = v1;
        h.panel.choose = 2;
        runTask(h.page->videoTracks(nullptr));
        const TrackPanelRequest& shown = h.panel.shown[0];
        QCOMPARE(Harness::labels(shown), (QStringList{"Automatic", "Main", "English|Commentary"}));
        QCOMPARE(shown.selected, 1);
        QCOMPARE(shown.title, QStringLiteral("Video track"));
        QVERIFY(shown.makeDefault.isNull());
        QVERIFY(!shown.makeDefaultLabel);
        QCOMPARE(h.trackCalls(), QStringList{"video 2"});
    }

    void informationLines_data()
    {
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no video parameters") << false << 1.0 << QStringList{"Speed: 1.0×", "Buffer: 12 s"};
        QTest::newRow("a stream with video")
            << true << 1.25
            << QStringList{"Resolution: 1920 × 1080", "Pixel format: yuv420p", "Video codec: h264",
                           "Source frame rate: 23.98 FPS", "Speed: 1.25×", "Buffer: 12 s"};
    }
    void informationLines()
    {
        QFETCH(bool, withVideo);
        QFETCH(double, rate);
        QFETCH(QStringList, lines);
        EngineState state;
        state.rate = rate;
        state.buffer = 12'900ms;
        if (withVideo) {
            state.width = 1920;
            state.height = 1080;
            state.pixelFormat = QStringLiteral("yuv420p");
            TrackInfo v = track(TrackKind::Video, QStringLiteral("1"));
            v.codec = QStringLiteral("h264");
            v.frameRate = 23.976;
            // Not the one in use, but the only real one.
            state.tracks.video.push_back(v);
        }
        const auto info = PlayerPageController::playbackInformationOf(state, QStringLiteral("A film"),
                                                                      *lookupAppLocalizations(u"en"));
        QCOMPARE(info.name, QStringLiteral("A film"));
        QCOMPARE(info.lines, lines);
    }

    void externalPlayerUnavailable_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("while playing: resumes") << true;
        QTest::newRow("while paused: stays paused") << false;
    }
    void externalPlayerUnavailable()
    {
        QFETCH(bool, playing);
        LibraryChannel a = film(QStringLiteral("a"));
        a.url = QStringLiteral("https://example.com/film.mkv");
        Harness h({a});
        h.make(a);
        h.startAndOpen();
        h.engine->play(95s, 3600s);
        h.engine->current.playing = playing;
        ManualTimers::settle();
        h.engine->calls.clear();
        h.store.writes.clear();
        QSignalSpy messages(h.page.get(), &PlayerPageController::messageShown);
        runTask(h.page->externalPlayer(nullptr));
        // Paused and saved before the stream leaves; played on only when it was playing.
        QCOMPARE(h.engine->calls.first(), QStringLiteral("pause"));
        QCOMPARE(h.store.writes.size(), size_t(1));
        QCOMPARE(h.store.writes[0].positionMs, qint64(95'000));
        QCOMPARE(h.engine->calls.contains(QStringLiteral("play")), playing);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("No compatible app is available on this device."));
    }
};

QTEST_GUILESS_MAIN(TestPlayerTracks)
#include "tst_player_tracks.moc"
