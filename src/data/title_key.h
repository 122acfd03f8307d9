#pragma once
// Title matching: one normalised key per display name, so that the same film or series listed
// with a language prefix, a year tag, quality tags or other punctuation is recognised as one title.

#include "data/library_records.h"
#include "data/media_metadata.h"

#include <QCoroTask>
#include <QList>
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

class LibraryStore;

// Completes an entry's details from a sibling: another entry of the same source and kind whose
// name has the same title key (the same film in another group or quality).
class SiblingMetadata {
public:
    // The given metadata, or a copy whose absent fields are filled from the one sibling that adds
    // the most. Makes one library query, none when plot, backdrop and genre are all present. A
    // failing query passes on.
    static QCoro::Task<MediaMetadata> withSiblingMetadata(LibraryStore& store, LibraryChannel entry,
                                                          MediaMetadata metadata);

    // 4 for a plot, 2 for a backdrop, 1 each for cast, genre, rating and year.
    static int score(const MediaMetadata& metadata);
    // The best of metadata and its merges with each candidate, in candidate order; the earlier
    // one wins a tie.
    static MediaMetadata best(const LibraryChannel& entry, const MediaMetadata& metadata,
                              const QList<LibraryChannel>& candidates);
};

}  // namespace nuvaro
