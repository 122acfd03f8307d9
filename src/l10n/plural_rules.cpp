/*
 * Maps a count to a plural category and then to a form slot that the text really has.
 * choosePluralForm() tries the exact forms of 0, 1 and 2, then the category from
 * cardinalCategory(), then the fall-backs. Languages are compared by their bare code, so "en-GB"
 * would end in the last branch and give other.
 */
#include "l10n/plural_rules.h"

namespace nuvaro::l10n {

PluralCategory cardinalCategory(QStringView language, qint64 n)
{
    // Absolute value without overflow at the most negative number.
    const quint64 i = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    const quint64 mod10 = i % 10;
    const quint64 mod100 = i % 100;

    if (language == u"ar") {
        if (i == 0)
            return PluralCategory::zero;
        if (i == 1)
            return PluralCategory::one;
        if (i == 2)
            return PluralCategory::two;
        // 3 to 10 and 103 to 110 are few; 11 to 99 and 111 to 199 are many.
        if (mod100 >= 3 && mod100 <= 10)
            return PluralCategory::few;
        if (mod100 >= 11)
            return PluralCategory::many;
        // Reached from 100 upwards with a remainder of 0, 1 or 2, such as 100, 101 and 202.
        return PluralCategory::other;
    }
    if (language == u"fr") {
        if (i == 0 || i == 1)
            return PluralCategory::one;
        if (i != 0 && i % 1000000 == 0)
            return PluralCategory::many;
        return PluralCategory::other;
    }
    if (language == u"es" || language == u"it") {
        if (i == 1)
            return PluralCategory::one;
        // 0 is divisible by a million as well, so it is kept out here: 2000000 is many, 0 and
        // 1500000 are other.
        if (i != 0 && i % 1000000 == 0)
            return PluralCategory::many;
        return PluralCategory::other;
    }
    if (language == u"is") {
        // 21 and 101 are one; 11 and 111 are other.
        return mod10 == 1 && mod100 != 11 ? PluralCategory::one : PluralCategory::other;
    }
    if (language == u"pl") {
        if (i == 1)
            return PluralCategory::one;
        // 22 and 104 are few; 12, 112 and 25 are many.
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
            return PluralCategory::few;
        return PluralCategory::many;  // whole numbers are never other in Polish
    }
    if (language == u"da" || language == u"de" || language == u"en" || language == u"fi" || language == u"nb"
        || language == u"sv") {
        return i == 1 ? PluralCategory::one : PluralCategory::other;
    }
    return PluralCategory::other;  // zh and anything else
}

}  // namespace nuvaro::l10n

namespace nuvaro::l10n {

PluralCategory choosePluralForm(QStringView language, qint64 n, const Form* forms)
{
    auto given = [forms](PluralCategory c) { return forms[static_cast<int>(c)].given(); };
    // The exact forms compare n itself: 0 in English takes a given zero form although its category
    // is other, while -1 passes by and gets one through its category.
    if (n == 0 && given(PluralCategory::zero))
        return PluralCategory::zero;
    if (n == 1 && given(PluralCategory::one))
        return PluralCategory::one;
    if (n == 2 && given(PluralCategory::two))
        return PluralCategory::two;
    const PluralCategory category = cardinalCategory(language, n);
    if (given(category))
        return category;
    // Only Arabic yields two here, so this serves 2 without a form of its own, and -2.
    if (category == PluralCategory::two && given(PluralCategory::few))
        return PluralCategory::few;
    return PluralCategory::other;
}

}  // namespace nuvaro::l10n
