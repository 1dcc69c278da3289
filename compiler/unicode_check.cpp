/*
 * Walks UTF-8 text one character at a time, looking for faults that a Unicode source may not hold
 * or for characters whose width terminals dispute. The fault check tracks whether a drawn
 * character stands before the current one and how many zero-width characters it carries; the width
 * check stops at its first find.
 */
#include "compiler/unicode_check.h"

#include "format/unicode_text.h"

#include <cstdio>

namespace qs {

namespace {

enum fault_kind { invalid, control, bidi, no_base, marks, fault_kinds };

} // namespace

bool unicode_check_characters(const char *line, std::size_t length, unicode_fault_fn fault, void *context)
{
    // One flag for each kind, so a line with five tabs reports a single control character.
    bool reported[fault_kinds] = {};
    bool any = false;
    auto report = [&](fault_kind kind, const char *format, char32_t c) {
        if (reported[kind])
            return;
        reported[kind] = any = true;
        char text[80];
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(c));
        // text is a local buffer, so the callback must copy what it wants to keep.
        fault(context, text);
    };
    const auto *p = reinterpret_cast<const unsigned char *>(line);
    const auto *end = p + length;
    bool base = false; // a drawn character stands before, on this line
    int carried = 0;   // zero-width characters it carries so far
    while (p < end) {
        unicode_char c = unicode_char_at(p, static_cast<std::size_t>(end - p));
        p += c.length;
        char32_t u = c.code_point;
        if (!c.valid) {
            report(invalid, "Invalid UTF-8", 0);
            // A zero-width character right after the bad bytes is therefore reported as well, as
            // having no base.
            base = false;
        } else if (u == static_cast<char32_t>(markup_line_feed)) {
            // Tested before the controls, since a line feed is one of them.
            base = false;
        } else if (unicode_is_control(u)) {
            report(control, "Control Character U+%04X", u);
            base = false;
        } else if (unicode_is_bidi_control(u)) {
            // base stays as it was: a mark after this control still counts on the character before
            // it.
            report(bidi, "Bidirectional Control U+%04X", u);
        } else if (unicode_columns(u) == 0) {
            if (!base)
                report(no_base, "Zero-Width Character U+%04X Without A Character Before It", u);
            else if (++carried > unicode_marks_max)
                report(marks, "Third Zero-Width Character U+%04X On One Character", u);
        } else {
            base = true;
            carried = 0;
        }
    }
    return any;
}

char32_t unicode_width_disputed(const char *text, std::size_t length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *end = p + length;
    while (p < end) {
        unicode_char c = unicode_char_at(p, static_cast<std::size_t>(end - p));
        p += c.length;
        if (c.valid && (unicode_is_variation_selector(c.code_point) || c.code_point == unicode_zero_width_joiner ||
                        unicode_is_emoji_modifier(c.code_point)))
            return c.code_point;
    }
    return 0;
}

} // namespace qs
