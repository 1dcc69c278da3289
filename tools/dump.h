// qsdump's commands over a help file held in memory: the topic records with
// their sizes (list), a topic as the viewer shows it (print), a help source
// from which qsmake builds the same file again (source), and the faults a
// damaged file can hold (check). Each command reads only the bytes it is
// given, whatever they hold, and returns the program's status: 0 or 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

// One line per topic record in file order: name, offset, stored size (its
// code stream's bytes), text size, lines and pages. Sizes of a topic that
// cannot be decoded show as "-". 1 (after the lines it could give, with the
// reasons on err) when the header has no terminator record or a topic cannot
// be decoded. A Unicode file's table comes after the line "Unicode help
// file (UTF-8 text)".
int dump_list(const uint8_t *data, std::size_t size, std::FILE *out, std::FILE *err);

// Each named topic (found as the viewer finds it: any case, the later of two
// records of one name) as the viewer shows it: links as their shown text, no
// markup, lines cut where the viewer cuts them; its bytes as code page 437
// glyphs in UTF-8 when utf8 is set, else unchanged (a Unicode file's text
// is UTF-8 and always written as it stands). A blank line between
// topics. With raw, the stored text's bytes instead, whole. 1 when a topic
// is missing or cannot be decoded (named on err); the others are still
// written.
int dump_print(const uint8_t *data, std::size_t size, const char *const *names, int count, bool raw, bool utf8,
               std::FILE *out, std::FILE *err);

// A help source from which qsmake builds this very file (header comments are
// not stored and cannot come back). 1 when it cannot promise that, with one
// line on err per reason (a byte that cannot travel in a source read byte for
// byte, a carriage return or Ctrl-Z; a stream qsmake would not write; a
// damaged header); the source is written as far as it could be made. With
// utf8, or when qsmake would read the bytes as UTF-8, it is written in UTF-8:
// each byte from 127 up as its code page 437 glyph, read back as that byte.
// A Unicode file's source is its UTF-8 text as it stands, for qsmake
// --unicode (utf8 changes nothing then).
int dump_source(const uint8_t *data, std::size_t size, bool utf8, std::FILE *out, std::FILE *err);

// Decodes every topic and checks the index. 0 when sound; 1 with one line per
// fault on out, naming the topic ("NAME: what is wrong", "header: ..." for the
// index itself). A Unicode file's check begins with the line "Unicode help
// file (UTF-8 text)" and adds the faults a Unicode source may not hold (bytes
// that are not UTF-8, controls, zero-width characters out of place, names as
// its line), and measures drawn lines in columns. Never reads outside data;
// its work is bounded by size.
int dump_check(const uint8_t *data, std::size_t size, std::FILE *out);

} // namespace qs
