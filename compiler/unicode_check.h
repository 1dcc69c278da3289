// The checks a Unicode help source adds to the markup rules: the characters
// it may not hold (bytes that are not UTF-8, C0 and C1 controls but the line
// feed, the bidirectional controls), zero-width characters without a drawn
// character before them or more than two on one character (faults, printed
// by the line checker), and the sequences terminals disagree on the width of
// (a variation selector, a zero-width joiner, an emoji skin tone: warnings).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qs {

// Reports each kind of fault of the length bytes at line (one piece as the
// check pass reads it) once, at its first place, as the text of a "Syntax
// Error Line" message: "Invalid UTF-8", "Control Character U+0009",
// "Bidirectional Control U+202E", "Zero-Width Character U+0301 Without A
// Character Before It", "Third Zero-Width Character U+0301 On One
// Character". fault gets context and each text. Returns whether any was
// found.
using unicode_fault_fn = void (*)(void *context, const char *text);
bool unicode_check_characters(const char *line, std::size_t length, unicode_fault_fn fault, void *context);

// The first variation selector, zero-width joiner or emoji skin tone
// modifier among the length bytes at text; 0 when there is none.
char32_t unicode_width_disputed(const char *text, std::size_t length);

} // namespace qs
