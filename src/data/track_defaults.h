#pragma once
// Connects a stream's tracks with the eleven preferred-language codes of the player settings.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace nuvaro {

class TrackDefaults {
public:
    // The eleven codes, in order.
    static const QStringList& codes();

    struct TrackLanguage {
        std::optional<QString> language;
        std::optional<QString> title;
    };

    // Which of the eleven languages a track is in: from its tag, failing that from its title.
    static std::optional<QString> codeOf(const std::optional<QString>& tag, const std::optional<QString>& title = std::nullopt);
    // The index of the track that best matches the code; a tag match beats a title match,
    // ties keep the earlier track.
    static std::optional<int> bestIndex(const QString& code, const std::vector<TrackLanguage>& tracks);
    // The code's name in Swedish for the UI language "sv", else in English; the code itself
    // when it is not one of the eleven.
    static QString nameOf(const QString& code, const QString& uiLanguage);
};

}  // namespace nuvaro
