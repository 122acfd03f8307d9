#pragma once
// The labels of the track panel's rows: a track's language tag and title turned into a
// language name and the rest of the title.

#include <QString>

#include <optional>

namespace nuvaro {

class AppLocalizations;

struct TrackLabel {
    QString label;
    std::optional<QString> sublabel;
    friend bool operator==(const TrackLabel&, const TrackLabel&) = default;
};

// The name of the language of a tag ("en", "eng", "pt-BR", " EN "): Swedish for the UI language
// "sv", English otherwise; nothing for no tag, "und", "mis" and tags missing from the table.
std::optional<QString> languageName(const std::optional<QString>& tag, const QString& uiLanguage);

// The row of a track: "auto" and "no" are the automatic and the off rows; otherwise the language
// name with the title's remainder under it, or the title, the tag or the id alone.
TrackLabel describeTrack(const AppLocalizations& texts, const QString& uiLanguage, const QString& id,
                         const std::optional<QString>& language, const std::optional<QString>& title);

// The UI language code of a table's locale, deprecated codes replaced by their current form.
QString uiLanguageCode(const AppLocalizations& texts);

}  // namespace nuvaro
