// The one UTF-8 codec: a decode step for one character and an encoder, shared
// by the source reader (compiler/source.cpp), the terminal's key decoder
// (screen/term_decoder.cpp), the terminal writer, qsdump and qsimport. Both
// are inline: the source reader decodes in its inner loop.
//
// A lead byte is C2-DF (two bytes), E0-EF (three) or F0-F4 (four); every
// other byte that is not ASCII (80-C1, F5-FF) cannot begin a character. The
// step checks the bytes in order, so it tells apart:
//   - a character cut by the end of the bytes (the caller may wait for more:
//     the terminal's keys and the source's reads come in pieces), checked
//     before the value: E0 80 at the end is cut, not yet invalid;
//   - a byte that cannot continue the character (its length says where);
//   - lead and continuation bytes in order that spell an overlong form, a
//     surrogate or a value beyond U+10FFFF (the terminal looks these up
//     anyway, the source reader and qsimport refuse them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qs {

enum class utf8_status : uint8_t {
    complete,   // a character: length bytes (1 to 4), code_point set
    bad_value,  // length bytes well formed, but an overlong form, a surrogate or above
                // U+10FFFF: code_point holds the value they spell
    invalid,    // not UTF-8: length (at least 1) bytes come before the first byte that
                // cannot begin or continue the character
    incomplete, // the bytes end inside the character: length is all of them, each fits so far
};

struct utf8_step {
    utf8_status status;
    uint8_t length;
    uint32_t code_point; // complete and bad_value only
};

// The character at p, n bytes there (n at least 1).
inline utf8_step utf8_decode(const unsigned char *p, std::size_t n)
{
    unsigned char lead = p[0];
    if (lead < 0x80)
        return {utf8_status::complete, 1, lead};
    unsigned length;
    uint32_t value, least;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07u, least = 0x10000;
    else
        return {utf8_status::invalid, 1, 0};
    for (unsigned i = 1; i < length; ++i) {
        if (i >= n)
            return {utf8_status::incomplete, static_cast<uint8_t>(i), 0};
        if ((p[i] & 0xC0) != 0x80)
            return {utf8_status::invalid, static_cast<uint8_t>(i), 0};
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    bool allowed = value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    return {allowed ? utf8_status::complete : utf8_status::bad_value, static_cast<uint8_t>(length), value};
}

// The longest UTF-8 encoding of one character.
constexpr int utf8_max_length = 4;

// Writes the UTF-8 encoding of code point u (below 0x110000; nothing checks
// for surrogates) to bytes and returns its length (1 to 4).
inline int utf8_encode(uint32_t u, char *bytes)
{
    if (u < 0x80) {
        bytes[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (u >> 6));
        bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (u >> 12));
        bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (u >> 18));
    bytes[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}

} // namespace qs
