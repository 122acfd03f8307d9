#pragma once
// The player and list settings: eleven keys of the library's preferences table, read with
// tolerance (anything unusable becomes its default) and written back as plain texts.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

namespace nuvaro {

// What the settings need of the library store: reading and writing one preference.
template <typename S>
concept PreferenceStore = requires(S& store, QString key, QString value) {
    { store.preference(key) } -> std::same_as<QCoro::Task<std::optional<QString>>>;
    { store.setPreference(key, value) } -> std::same_as<QCoro::Task<>>;
};

struct PlayerPreferences {
    int hideSeconds = 4;
    bool fillScreen = false;
    bool clock = false;
    QString audioLanguage;
    QString subtitleLanguage;
    QString engine;
    QString subtitleSize = QStringLiteral("normal");
    bool hardwareDecoding = true;
    QString buffer = QStringLiteral("normal");
    bool compactLists = false;
    bool traktOn = true;

    friend bool operator==(const PlayerPreferences&, const PlayerPreferences&) = default;

    // Process-wide copies of the last record loaded or saved (false and empty before that).
    static inline bool sessionCompactLists = false;
    static inline bool sessionTraktOn = false;
    static inline QString sessionEngine;
    static inline QString sessionBuffer;

    // Each given argument replaces its field; nothing is checked.
    struct Changes {
        std::optional<QString> audioLanguage = std::nullopt;
        std::optional<QString> buffer = std::nullopt;
        std::optional<bool> clock = std::nullopt;
        std::optional<bool> compactLists = std::nullopt;
        std::optional<QString> engine = std::nullopt;
        std::optional<bool> fillScreen = std::nullopt;
        std::optional<bool> hardwareDecoding = std::nullopt;
        std::optional<int> hideSeconds = std::nullopt;
        std::optional<QString> subtitleLanguage = std::nullopt;
        std::optional<QString> subtitleSize = std::nullopt;
        std::optional<bool> traktOn = std::nullopt;
    };
    PlayerPreferences copyWith(const Changes& c) const;

    // The accepted language code of a stored value: one of the eleven codes, "off" when
    // allowed and stored exactly, otherwise "".
    static QString language(const std::optional<QString>& value, bool allowOff = false);

    // Parsers of the stored texts, in the order loading uses them.
    static int hideSecondsFrom(const std::optional<QString>& v);
    static QString engineFrom(const std::optional<QString>& v);
    static QString subtitleSizeFrom(const std::optional<QString>& v);
    static QString bufferFrom(const std::optional<QString>& v);
    static bool trueOnlyIfTrue(const std::optional<QString>& v) { return v && *v == u"true"; }
    static bool trueUnlessFalse(const std::optional<QString>& v) { return !(v && *v == u"false"); }
    static QString boolText(bool b) { return QString::fromLatin1(b ? "true" : "false"); }

    // Reads the eleven keys one after another; never fails on stored data. A failure of the
    // store itself passes to the caller.
    template <PreferenceStore S>
    static QCoro::Task<PlayerPreferences> load(S& store);
    // Writes the eleven keys one after another in field order, then updates the copies. A
    // failing write fails the call: keys before it stay written, the copies stay as they were.
    template <PreferenceStore S>
    QCoro::Task<> save(S& store) const;
};

template <PreferenceStore S>
QCoro::Task<PlayerPreferences> PlayerPreferences::load(S& store)
{
    PlayerPreferences p;
    p.hideSeconds = hideSecondsFrom(co_await store.preference(QString::fromLatin1("player.hideSeconds")));
    p.engine = engineFrom(co_await store.preference(QString::fromLatin1("player.engine")));
    p.subtitleSize = subtitleSizeFrom(co_await store.preference(QString::fromLatin1("player.subtitleSize")));
    p.buffer = bufferFrom(co_await store.preference(QString::fromLatin1("player.buffer")));
    p.compactLists = trueOnlyIfTrue(co_await store.preference(QString::fromLatin1("ui.compactLists")));
    sessionCompactLists = p.compactLists;
    p.traktOn = trueUnlessFalse(co_await store.preference(QString::fromLatin1("ui.trakt")));
    sessionTraktOn = p.traktOn;
    p.hardwareDecoding = trueUnlessFalse(co_await store.preference(QString::fromLatin1("player.hardware")));
    p.fillScreen = trueOnlyIfTrue(co_await store.preference(QString::fromLatin1("player.fillScreen")));
    p.clock = trueOnlyIfTrue(co_await store.preference(QString::fromLatin1("player.clock")));
    p.audioLanguage = language(co_await store.preference(QString::fromLatin1("player.audioLang")));
    p.subtitleLanguage = language(co_await store.preference(QString::fromLatin1("player.subtitleLang")), true);
    sessionEngine = p.engine;
    sessionBuffer = p.buffer;
    co_return p;
}

template <PreferenceStore S>
QCoro::Task<> PlayerPreferences::save(S& store) const
{
    const PlayerPreferences p = *this;  // the record outlives nothing it writes from
    co_await store.setPreference(QString::fromLatin1("player.hideSeconds"), QString::number(p.hideSeconds));
    co_await store.setPreference(QString::fromLatin1("player.fillScreen"), boolText(p.fillScreen));
    co_await store.setPreference(QString::fromLatin1("player.clock"), boolText(p.clock));
    co_await store.setPreference(QString::fromLatin1("player.audioLang"), p.audioLanguage);
    co_await store.setPreference(QString::fromLatin1("player.subtitleLang"), p.subtitleLanguage);
    co_await store.setPreference(QString::fromLatin1("player.engine"), p.engine);
    co_await store.setPreference(QString::fromLatin1("player.subtitleSize"), p.subtitleSize);
    co_await store.setPreference(QString::fromLatin1("player.hardware"), boolText(p.hardwareDecoding));
    co_await store.setPreference(QString::fromLatin1("player.buffer"), p.buffer);
    co_await store.setPreference(QString::fromLatin1("ui.compactLists"), boolText(p.compactLists));
    co_await store.setPreference(QString::fromLatin1("ui.trakt"), boolText(p.traktOn));
    sessionTraktOn = p.traktOn;
    sessionCompactLists = p.compactLists;
    sessionEngine = p.engine;
    sessionBuffer = p.buffer;
}

}  // namespace nuvaro
