// Code page 437, the PC's character set that help files hold and the viewer
// draws: its glyphs in Unicode, the reverse lookup, and the stand-ins that a
// UTF-8 source's characters are stored as where code page 437 lacks them or
// their byte means something else to the source reading or the viewer
// (docs/man/quillscope.5 lists them). The compiler's source reader, the
// terminal writer and key decoder, the guest screen, qsdump and its web pages
// all read these tables.
#pragma once
#include <cstdint>

namespace qs {

// The Unicode character of each byte; byte 0 shows as a blank (U+0020).
extern const uint16_t cp437_table[256];

// The Unicode character that shows code page 437 byte c.
inline uint32_t cp437_unicode(uint8_t c) { return cp437_table[c]; }

// The code page 437 byte (1 to 255) whose glyph is code point u, or -1 when
// code page 437 has none. A space is byte 32, never byte 0.
int cp437_byte(uint32_t u);

// What a UTF-8 source stores for a character other than its code page 437
// byte: 1 to 3 bytes.
struct cp437_stand_in {
    uint32_t code_point;
    char text[4]; // zero-ended
};

// The stand-in for code point u, or nullptr when it has none. A stand-in that
// holds a double quote or a full stop is stored so only where neither opens
// or closes markup (see compiler/source.cpp).
const cp437_stand_in *cp437_find_stand_in(uint32_t u);

} // namespace qs
