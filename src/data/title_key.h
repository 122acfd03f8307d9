#pragma once
// Title matching: one normalised key per display name, so that the same film or series listed
// with a language prefix, a year tag, quality tags or other punctuation is recognised as one title.

#include <QString>
#include <optional>

namespace nuvaro {

struct TitleKey {
    // Lower case, only letters and digits, single blanks between words, no outer blanks; may be empty.
    QString key;
    // The year of the first bracketed year tag (1900–2099); absent when the name has none.
    std::optional<int> year;

    friend bool operator==(const TitleKey&, const TitleKey&) = default;
};

// Pure, thread-safe, never fails.
TitleKey titleKey(const QString& name);

}  // namespace nuvaro
