#pragma once

// Where qsimport cut a line and a reader may join it again: the mark ends
// each piece of a folded code line and each piece but the last of a web
// address broken across lines; the next line (after its indentation) goes on
// where the piece stopped. The same character in the help file's two kinds
// of text: U+00BB, code page 437 byte 0xAF. qsdump html joins such an
// address again.

namespace qs {

constexpr char32_t cut_mark_char = U'\u00BB';
constexpr unsigned char cut_mark_cp437 = 0xAF;
constexpr const char *cut_mark_utf8 = "\u00BB";

} // namespace qs
