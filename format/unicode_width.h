// The character tables of Unicode help files: how many columns a character
// takes on a terminal, and the classes the compiler's checks need. The
// tables are generated from one Unicode version (unicode_version) by
// scripts/gen_unicode_tables.py into format/unicode_width.cpp; lookups are a
// binary search over sorted ranges.
//
// Columns: 2 for East Asian Wide and Fullwidth, 0 for combining marks,
// format characters and the other zero-width characters, 1 for everything
// else, East Asian Ambiguous (Greek, Cyrillic) included. Controls take none
// here; a Unicode source may not hold them (unicode_is_control).
#pragma once
#include <cstdint>

namespace qs {

struct unicode_range {
    char32_t first, last; // both included
};

// GENERATED TABLES (format/unicode_width.cpp): sorted, not overlapping.
extern const char unicode_version[]; // "15.0.0"
extern const unicode_range unicode_zero_width_ranges[];
extern const int unicode_zero_width_count;
extern const unicode_range unicode_wide_ranges[];
extern const int unicode_wide_count;
extern const unicode_range unicode_bidi_control_ranges[];
extern const int unicode_bidi_control_count;
extern const unicode_range unicode_variation_selector_ranges[];
extern const int unicode_variation_selector_count;
extern const unicode_range unicode_emoji_modifier_ranges[];
extern const int unicode_emoji_modifier_count;

// Whether c lies in one of the count sorted ranges.
inline bool unicode_in(const unicode_range *ranges, int count, char32_t c)
{
    if (count == 0 || c < ranges[0].first || c > ranges[count - 1].last)
        return false;
    int low = 0, high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (c < ranges[middle].first)
            high = middle - 1;
        else if (c > ranges[middle].last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

// C0 controls (U+0000-U+001F), DEL and the C1 controls (U+0080-U+009F).
constexpr bool unicode_is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character that takes no column of its own and is drawn with the
// character before it: combining marks, format characters (the zero-width
// joiner, the variation selectors, the bidirectional controls among them).
inline bool unicode_is_zero_width(char32_t c)
{
    return c >= 0x0300 && unicode_in(unicode_zero_width_ranges, unicode_zero_width_count, c);
}

// East Asian Wide or Fullwidth: two columns.
inline bool unicode_is_wide(char32_t c)
{
    return c >= 0x1100 && unicode_in(unicode_wide_ranges, unicode_wide_count, c);
}

// The columns c takes on a terminal: 0, 1 or 2 (see above).
inline int unicode_columns(char32_t c)
{
    if (c < 0x7F)
        return c >= 0x20 ? 1 : 0;
    if (unicode_is_control(c))
        return 0;
    if (unicode_is_zero_width(c))
        return 0;
    return unicode_is_wide(c) ? 2 : 1;
}

// The bidirectional formatting controls (Bidi_Control: U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069).
inline bool unicode_is_bidi_control(char32_t c)
{
    return c >= 0x061C && unicode_in(unicode_bidi_control_ranges, unicode_bidi_control_count, c);
}

// The variation selectors (U+180B-U+180D, U+180F, U+FE00-U+FE0F,
// U+E0100-U+E01EF).
inline bool unicode_is_variation_selector(char32_t c)
{
    return c >= 0x180B && unicode_in(unicode_variation_selector_ranges, unicode_variation_selector_count, c);
}

constexpr char32_t unicode_zero_width_joiner = 0x200D;

// The emoji skin tone modifiers (U+1F3FB-U+1F3FF).
inline bool unicode_is_emoji_modifier(char32_t c)
{
    return c >= 0x1F3FB && unicode_in(unicode_emoji_modifier_ranges, unicode_emoji_modifier_count, c);
}

} // namespace qs
