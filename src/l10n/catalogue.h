#pragma once
// The compiled text catalogue: per language, the constant texts by key and the pieces of the
// formatting operations. The tables themselves are generated at build time from texts/*.json
// (tools/l10n_catalogue.cpp); this header gives their shape.

#include "l10n/catalogue_data.h"

#include <QStringView>
#include <span>

namespace nuvaro::l10n {

// CLDR cardinal plural categories, in the order the form tables keep them.
enum class PluralCategory : unsigned char { zero, one, two, few, many, other };
inline constexpr int pluralCategoryCount = 6;

// One piece of a formatting operation's form: a constant text, or the argument at `argument`.
struct FormPiece {
    short argument;  // -1: the piece is `text`
    QStringView text;
};

// A form of an operation; `pieces` is null when the language gives no form for that slot.
struct Form {
    const FormPiece* pieces;
    int count;
    bool given() const { return pieces != nullptr; }
};

struct LanguageCatalogue {
    QStringView code;
    const QStringView* texts;  // textKeyCount entries, by TextKey
    const Form* forms;         // operationCount * pluralCategoryCount; a plain operation fills only `other`

    QStringView text(TextKey key) const { return texts[static_cast<int>(key)]; }
    const Form& form(Operation op, PluralCategory category) const
    {
        return forms[static_cast<int>(op) * pluralCategoryCount + static_cast<int>(category)];
    }
};

struct KeyName {
    QStringView name;
    TextKey key;
};

// Every language of the catalogue, English first.
std::span<const LanguageCatalogue> allCatalogues();
// The text keys by name: in catalogue order (index = TextKey), and sorted by name for lookup.
std::span<const KeyName> keyNamesInOrder();
std::span<const KeyName> keyNamesSorted();
// The host name of the service web site, a build setting, as the pairing texts show it.
QStringView serviceSite();

}  // namespace nuvaro::l10n
