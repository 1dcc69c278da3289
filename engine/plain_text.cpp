// A topic's text as plain lines: the one place that writes what the viewer
// shows without drawing it.
#include "engine/plain_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "format/cp437.h"
#include "format/markup.h"
#include "format/unicode_text.h"
#include "format/unicode_width.h"
#include "format/utf8.h"

namespace qs {

// The pointers handed to pieces.text and pieces.link point into the local work buffer, which the
// next line overwrites, so a callback must use or copy the bytes before it returns.
std::size_t plain_shown_lines(const uint8_t *text, int lines, const plain_line_pieces &pieces, text_kind kind)
{
    std::size_t position = 0;
    // A zero byte where a line would begin ends the text, so an empty text makes no callback at
    // all, while an empty line still gets its line_end.
    for (int line = 0; text[position] != 0 && (lines < 0 || line < lines); ++line) {
        char work[help_work_line_size];
        // The step is the stored line's length, not the cut one's: the dropped tail of a long line
        // is skipped instead of coming out as a line of its own.
        position += static_cast<std::size_t>(help_work_line(text + position, work, kind));
        std::size_t length = std::strlen(work);
        if (length > 0 && work[length - 1] == markup_line_feed)
            work[length - 1] = 0;
        const char *rest = work;
        help_link_span link;
        // A malformed link also ends this loop, and the rest from there goes out below as plain
        // text, tilde included.
        while (help_next_link(rest, &link, kind)) {
            pieces.text(rest, link.tilde);
            pieces.link(link);
            rest = link.rest;
        }
        pieces.text(rest, rest + std::strlen(rest));
        pieces.line_end();
    }
    return position;
}

// A character set whose encoding of a glyph holds a control byte is not
// trusted with it.
static bool printable(const char *bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        // 0x80 to 0x9F are control codes only as a character's sole byte; in a longer sequence
        // they can be ordinary parts of it, as in UTF-8.
        if (b < ' ' || b == 0x7F || (b >= 0x80 && b < 0xA0 && length == 1))
            return false;
    }
    return true;
}

static bool locale_is_utf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void plain_put(const char *begin, const char *end, plain_glyphs glyphs, std::FILE *out, text_kind kind)
{
    if (kind == text_kind::unicode && (glyphs != plain_glyphs::locale || locale_is_utf8())) {
        std::fwrite(begin, 1, static_cast<std::size_t>(end - begin), out);
        return;
    }
    if (kind == text_kind::unicode) {
        while (begin < end) {
            auto c = static_cast<uint8_t>(*begin);
            utf8_step step =
                utf8_decode(reinterpret_cast<const unsigned char *>(begin), static_cast<std::size_t>(end - begin));
            bool complete = step.status == utf8_status::complete;
            if (c == markup_line_feed || (c >= ' ' && c < 0x7F))
                std::fputc(c, out);
            else // a '?' for each column it takes (none for a mark), as the display shows it
                for (int k = complete ? unicode_columns(step.code_point) : 1; k > 0; --k)
                    std::fputc('?', out);
            // Stepping one byte over a bad sequence keeps the loop moving and lets decoding resume
            // at the next valid character.
            begin += complete ? step.length : 1;
        }
        return;
    }
    for (; begin < end; ++begin) {
        uint8_t c = static_cast<uint8_t>(*begin);
        if (c == markup_line_feed || glyphs == plain_glyphs::bytes) {
            std::fputc(c, out);
            continue;
        }
        uint32_t glyph = cp437_unicode(c);
        if (glyph >= ' ' && glyph < 0x7F) {
            std::fputc(static_cast<int>(glyph), out);
        } else if (glyphs == plain_glyphs::utf8) {
            char bytes[utf8_max_length];
            std::fwrite(bytes, 1, static_cast<std::size_t>(utf8_encode(glyph, bytes)), out);
        } else {
            char bytes[MB_LEN_MAX];
            // A fresh state for each glyph makes every conversion start from the initial shift
            // state, independent of the glyph before.
            std::mbstate_t state = {};
            std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
            // wcrtomb returns -1 when the locale's character set lacks the glyph.
            if (length == static_cast<std::size_t>(-1) || !printable(bytes, length))
                std::fputc('?', out);
            else
                std::fwrite(bytes, 1, length, out);
        }
    }
}

void plain_write_text(const uint8_t *text, plain_glyphs glyphs, std::FILE *out, text_kind kind)
{
    // The callbacks capture this call's parameters by reference, so pieces must not outlive it.
    plain_line_pieces pieces;
    pieces.text = [&](const char *begin, const char *end) { plain_put(begin, end, glyphs, out, kind); };
    pieces.link = [&](const help_link_span &link) {
        plain_put(link.shown, link.shown + link.shown_length, glyphs, out, kind);
    };
    pieces.line_end = [&] { std::fputc(markup_line_feed, out); };
    plain_shown_lines(text, -1, pieces, kind);
}

void plain_write_heading(const char *name, std::FILE *out) { std::fprintf(out, "==> %s <==\n", name); }

plain_glyphs plain_locale_glyphs()
{
    // This must come before locale_is_utf8: nl_langinfo answers for the locale in force, and a C
    // program starts in the "C" locale. Setting LC_CTYPE alone leaves number and date formats as
    // they were.
    std::setlocale(LC_CTYPE, "");
    return locale_is_utf8() ? plain_glyphs::utf8 : plain_glyphs::bytes;
}

} // namespace qs
