// The search form of Unicode text: lookups in the generated tables of
// format/unicode_fold.cpp, and the text folded and decomposed.
#include <algorithm>

#include "format/unicode_fold.h"
#include "format/utf8.h"

namespace qs {

char32_t unicode_fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    const unicode_fold_pair *end = unicode_fold_pairs + unicode_fold_count;
    const unicode_fold_pair *found =
        std::lower_bound(unicode_fold_pairs, end, c, [](const unicode_fold_pair &p, char32_t x) { return p.from < x; });
    return found != end && found->from == c ? found->to : c;
}

int unicode_combining_class(char32_t c)
{
    if (c < 0x300)
        return 0;
    const unicode_class_range *end = unicode_class_ranges + unicode_class_count;
    const unicode_class_range *found = std::lower_bound(
        unicode_class_ranges, end, c, [](const unicode_class_range &r, char32_t x) { return r.last < x; });
    return found != end && found->first <= c ? found->combining_class : 0;
}

int unicode_decompose(char32_t c, char32_t *out)
{
    if (c >= 0xC0) {
        const unicode_decomposition *end = unicode_decompositions + unicode_decomposition_count;
        const unicode_decomposition *found = std::lower_bound(
            unicode_decompositions, end, c, [](const unicode_decomposition &d, char32_t x) { return d.from < x; });
        if (found != end && found->from == c) {
            std::copy_n(unicode_decomposition_pool + found->start, found->length, out);
            return found->length;
        }
    }
    out[0] = c;
    return 1;
}

namespace {

// The characters of one starter and the marks after it, in search form.
struct cluster {
    static constexpr int room = 32;
    char32_t characters[room];
    int count = 0;
};

} // namespace

// Puts the marks of the cluster in canonical order (a stable sort by
// combining class; starters stay where they are) and writes it as UTF-8.
static char *flush(cluster *c, char *out)
{
    int i = 0;
    while (i < c->count) {
        int j = i;
        while (j < c->count && unicode_combining_class(c->characters[j]) != 0)
            ++j;
        std::stable_sort(c->characters + i, c->characters + j, [](char32_t a, char32_t b) {
            return unicode_combining_class(a) < unicode_combining_class(b);
        });
        i = j + 1;
    }
    for (int k = 0; k < c->count; ++k)
        out += utf8_encode(c->characters[k], out);
    c->count = 0;
    return out;
}

namespace {

// The characters below U+0800 (two bytes of UTF-8: Latin, Greek, Cyrillic,
// Armenian, Hebrew, Arabic...) whose search form is one starter: that
// character, or 0 for one that decomposes or is a mark. Built once, on the
// first search.
struct simple_forms {
    static constexpr char32_t limit = 0x800;
    char32_t form[limit];
    simple_forms()
    {
        for (char32_t c = 0; c < limit; ++c) {
            char32_t parts[unicode_decomposition_max];
            form[c] = 0;
            if (unicode_decompose(c, parts) != 1 || unicode_combining_class(c) != 0)
                continue;
            char32_t folded = unicode_fold(c);
            if (unicode_decompose(folded, parts) == 1 && unicode_combining_class(folded) == 0)
                form[c] = folded;
        }
    }
};

} // namespace

char *unicode_search_form(const char *begin, const char *end, char *out)
{
    static const simple_forms simple;
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    cluster pending;
    while (p < stop) {
        // Two bytes that spell a character with a simple form.
        if (*p >= 0xC2 && *p <= 0xDF && p + 1 < stop && (p[1] & 0xC0) == 0x80) {
            char32_t c = ((*p & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            if (char32_t form = simple.form[c]) {
                if (pending.count)
                    out = flush(&pending, out);
                out += utf8_encode(form, out);
                p += 2;
                continue;
            }
        }
        if (*p < 0x80) {
            // ASCII: a starter; its fold is ASCII too.
            if (pending.count)
                out = flush(&pending, out);
            unsigned char b = *p++;
            *out++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            continue;
        }
        utf8_step step = utf8_decode(p, static_cast<std::size_t>(stop - p));
        if (step.status != utf8_status::complete) {
            if (pending.count)
                out = flush(&pending, out);
            *out++ = static_cast<char>(*p++);
            continue;
        }
        p += step.length;
        char32_t first[unicode_decomposition_max];
        int first_count = unicode_decompose(step.code_point, first);
        for (int i = 0; i < first_count; ++i) {
            char32_t again[unicode_decomposition_max];
            int count = unicode_decompose(unicode_fold(first[i]), again);
            for (int k = 0; k < count; ++k) {
                // A new starter ends the cluster before it; a cluster that
                // fills up is written as it stands.
                if (pending.count == cluster::room || (pending.count && unicode_combining_class(again[k]) == 0))
                    out = flush(&pending, out);
                pending.characters[pending.count++] = again[k];
            }
        }
    }
    if (pending.count)
        out = flush(&pending, out);
    return out;
}

} // namespace qs
