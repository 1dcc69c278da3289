#include "format/scan.h"

#include "format/markup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qs {

// ---- Portable: every build has these ----

namespace scan_portable {

// Per byte of word, 0x80 where the byte is zero and 0 elsewhere, exactly
// (the usual quicker test also marks some bytes after a zero one).
static uint64_t zero_bytes(uint64_t word)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((word & low7) + low7) | word | low7);
}

std::size_t header_break(const unsigned char *bytes, std::size_t n)
{
    std::size_t i = 0;
    constexpr uint64_t line_feeds = 0x0101010101010101u * static_cast<unsigned char>(markup_line_feed);
    constexpr uint64_t stops = 0x0101010101010101u * static_cast<unsigned char>(markup_header);
    // Eight pairs at a time.
    for (; i + 9 <= n; i += 8) {
        uint64_t word, next;
        std::memcpy(&word, bytes + i, 8);
        std::memcpy(&next, bytes + i + 1, 8);
        if (uint64_t pairs = zero_bytes(word ^ line_feeds) & zero_bytes(next ^ stops)) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return i + static_cast<std::size_t>(__builtin_clzll(pairs) / 8);
#else
            return i + static_cast<std::size_t>(__builtin_ctzll(pairs) / 8);
#endif
        }
    }
    for (; i + 1 < n; ++i)
        if (bytes[i] == markup_line_feed && bytes[i + 1] == markup_header)
            return i;
    return n;
}

std::size_t plain_line(const unsigned char *line, std::size_t available, std::size_t most)
{
    std::size_t limit = std::min(available, most + 1);
    for (std::size_t i = 0; i < limit; ++i) {
        if (line[i] == markup_line_feed)
            return i + 1;
        if (line[i] == markup_link || line[i] == 0 || line[i] == '\t')
            return 0;
    }
    return 0;
}

bool all_ascii(const unsigned char *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

std::size_t line_feeds(const unsigned char *bytes, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += bytes[i] == markup_line_feed;
    return count;
}

std::size_t header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column)
{
    std::size_t count = 0;
    unsigned at = *column;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = bytes[i];
        if (c == markup_carriage_return)
            continue;
        count += at == 0 && c == markup_header;
        at = c == markup_line_feed || at + 1 == static_cast<unsigned>(markup_line_read) ? 0 : at + 1;
    }
    *column = at;
    return count;
}

} // namespace scan_portable

// ---- SSE2: sixteen bytes at a time ----

#if defined(__SSE2__)
namespace scan_sse2 {

static inline unsigned mask_of(__m128i bytes, __m128i value)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, value)));
}

static inline __m128i load(const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }

std::size_t header_break(const unsigned char *bytes, std::size_t n)
{
    std::size_t i = 0;
    // A line feed in one byte and a '.' in the next, sixteen pairs at a time.
    const __m128i line_feeds = _mm_set1_epi8(markup_line_feed), stops = _mm_set1_epi8(markup_header);
    for (; i + 17 <= n; i += 16) {
        __m128i pairs =
            _mm_and_si128(_mm_cmpeq_epi8(load(bytes + i), line_feeds), _mm_cmpeq_epi8(load(bytes + i + 1), stops));
        if (int mask = _mm_movemask_epi8(pairs))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i + 1 < n; ++i)
        if (bytes[i] == markup_line_feed && bytes[i + 1] == markup_header)
            return i;
    return n;
}

std::size_t plain_line(const unsigned char *line, std::size_t available, std::size_t most)
{
    std::size_t limit = std::min(available, most + 1);
    const __m128i line_feeds = _mm_set1_epi8(markup_line_feed), tildes = _mm_set1_epi8(markup_link),
                  zeros = _mm_setzero_si128(), tabs = _mm_set1_epi8('\t');
    std::size_t i = 0;
    // Sixteen bytes at a time, never past the bytes there.
    for (; i < limit && i + 16 <= available; i += 16) {
        __m128i here = load(line + i);
        unsigned ends = mask_of(here, line_feeds);
        unsigned marks = mask_of(here, tildes) | mask_of(here, zeros) | mask_of(here, tabs);
        if (ends != 0) {
            unsigned end = static_cast<unsigned>(__builtin_ctz(ends));
            std::size_t length = i + end + 1;
            return (marks & ((1u << end) - 1)) == 0 && length <= limit ? length : 0;
        }
        if (marks != 0)
            return 0;
    }
    if (i >= limit)
        return 0;
    // The last few bytes there, one at a time.
    std::size_t rest = scan_portable::plain_line(line + i, available - i, most - i);
    return rest > 0 ? i + rest : 0;
}

bool all_ascii(const unsigned char *bytes, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m128i any = _mm_or_si128(_mm_or_si128(load(bytes + i), load(bytes + i + 16)),
                                   _mm_or_si128(load(bytes + i + 32), load(bytes + i + 48)));
        if (_mm_movemask_epi8(any) != 0)
            return false;
    }
    return scan_portable::all_ascii(bytes + i, n - i);
}

std::size_t line_feeds(const unsigned char *bytes, std::size_t n)
{
    std::size_t count = 0, i = 0;
    const __m128i feeds = _mm_set1_epi8(markup_line_feed);
    while (i + 16 <= n) {
        // Per byte column, up to 255 matches, then summed.
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16)
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load(bytes + i), feeds));
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
    return count + scan_portable::line_feeds(bytes + i, n - i);
}

// Sixty-four bytes in four registers.
struct window {
    __m128i part[4];
};

static inline window load_window(const unsigned char *at)
{
    return {{load(at), load(at + 16), load(at + 32), load(at + 48)}};
}

// Per byte of the window, a bit: set where the byte is value.
static inline uint64_t mask_of_window(const window &w, __m128i value)
{
    return static_cast<uint64_t>(mask_of(w.part[0], value)) | static_cast<uint64_t>(mask_of(w.part[1], value)) << 16 |
           static_cast<uint64_t>(mask_of(w.part[2], value)) << 32 |
           static_cast<uint64_t>(mask_of(w.part[3], value)) << 48;
}

// Whether a byte of the window is value.
static inline bool any_in_window(const window &w, __m128i value)
{
    __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w.part[0], value), _mm_cmpeq_epi8(w.part[1], value)),
                                 _mm_or_si128(_mm_cmpeq_epi8(w.part[2], value), _mm_cmpeq_epi8(w.part[3], value)));
    return _mm_movemask_epi8(found) != 0;
}

// The bits set in mask, without the POPCNT instruction, which SSE2
// processors may lack; mostly there are none or one.
static inline unsigned bits_64(uint64_t mask)
{
    if ((mask & (mask - 1)) == 0)
        return mask != 0;
    mask -= (mask >> 1) & 0x5555555555555555u;
    mask = (mask & 0x3333333333333333u) + ((mask >> 2) & 0x3333333333333333u);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((mask * 0x0101010101010101u) >> 56);
}

// The portable way for 64 bytes at a column.
static inline std::size_t portable_window(const unsigned char *bytes, unsigned *at)
{
    unsigned column = *at;
    std::size_t count = scan_portable::header_pieces(bytes, 64, &column);
    *at = column;
    return count;
}

// Sixty-four bytes at a time: the pieces begin at the window's first byte
// when a piece begins there, after each of its line feeds, and where a
// piece that began earlier reaches its most characters before a line feed
// (at most once a window); the column after the window is the characters
// after its last line feed. A window with a carriage return where a piece
// begins (but before a line feed), or with carriage returns in a line that
// fills a piece, goes the portable way.
std::size_t header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column)
{
    constexpr unsigned piece = static_cast<unsigned>(markup_line_read);
    const __m128i line_feeds = _mm_set1_epi8(markup_line_feed), returns = _mm_set1_epi8(markup_carriage_return),
                  stops = _mm_set1_epi8(markup_header);
    std::size_t count = 0, i = 0;
    unsigned at = *column;
    for (; i + 64 <= n; i += 64) {
        const unsigned char *bytes_here = bytes + i;
        window here = load_window(bytes_here);
        uint64_t feeds = mask_of_window(here, line_feeds);
        uint64_t crs = any_in_window(here, returns) ? mask_of_window(here, returns) : 0;
        uint64_t starts = feeds << 1 | (at == 0 ? 1u : 0u);
        unsigned first = feeds != 0 ? static_cast<unsigned>(__builtin_ctzll(feeds)) : 64;
        unsigned before = first; // characters before the first line feed
        if (crs != 0)
            before -= bits_64(first < 64 ? crs & ((uint64_t{1} << first) - 1) : crs);
        unsigned boundary = 64; // where a piece that reached its most characters ends; 64: none
        if (at + before >= piece) {
            if (crs != 0) { // where the piece ends depends on where the carriage returns stand
                count += portable_window(bytes_here, &at);
                continue;
            }
            boundary = piece - at;
            if (boundary < 64)
                starts |= uint64_t{1} << boundary;
        }
        if ((starts & crs) != 0) {
            // A piece that begins with a carriage return begins with the
            // character after it: with a line feed (an empty line of a CR LF
            // source) the piece is that line feed alone.
            if ((starts & crs & ~(feeds >> 1)) != 0) {
                count += portable_window(bytes_here, &at);
                continue;
            }
            starts &= ~crs;
        }
        if (uint64_t headers = starts & mask_of_window(here, stops))
            count += bits_64(headers);
        if (feeds != 0) {
            unsigned last = 63 - static_cast<unsigned>(__builtin_clzll(feeds));
            at = 63 - last;
            if (crs != 0 && last < 63)
                at -= bits_64(crs >> (last + 1));
        } else if (boundary < 64) {
            at = 64 - boundary;
        } else {
            at += before;
            if (at == piece)
                at = 0;
        }
    }
    unsigned rest = at;
    count += scan_portable::header_pieces(bytes + i, n - i, &rest);
    *column = rest;
    return count;
}

} // namespace scan_sse2
#endif

} // namespace qs
