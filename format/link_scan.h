// The one link scanner: where the marks of a link ~NAME~ or ~NAME"shown text"~
// stand in a line, and what is missing. The line checker (compiler/checker.cpp),
// the warnings (compiler/warnings.cpp), the viewer's line renderer
// (engine/page.cpp, help_next_link) and qsimport's heading rules
// (tools/markdown_import.cpp) all read links with it; each draws its own
// conclusions (the checker its faults and their messages, the viewer the
// damaged markup it shows as it stands).
//
// The rule of the first quote: the first double quote after a link's tilde
// opens its shown text, wherever it stands, even beyond the tilde that would
// close a plain link; the next quote closes the shown text, and the first
// tilde after that closes the link. Without a quote, the next tilde closes it.
//
// A line is a range [begin, end): a zero byte in it is a character like any
// other (callers that read zero-ended strings pass their length). The
// scanner works on bytes and, for qsimport, on code points (char32_t).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "format/markup.h"

namespace qs {

enum class link_state : unsigned char {
    none,             // no tilde in the range: nothing else is set
    complete,         // every mark of the link is there
    no_closing_quote, // a shown text's quote has no quote after it
    no_closing_tilde, // nothing closes the link: no tilde after the opening one
                      // (plain link) or after the closing quote
};

template <class Char> struct link_marks {
    link_state state = link_state::none;
    const Char *tilde = nullptr;   // the opening tilde
    const Char *keyword = nullptr; // just after it
    // The first quote or tilde after the opening tilde, or the end: the
    // keyword as the checker reads it (its length, its blanks).
    const Char *keyword_mark = nullptr;
    // The keyword as the viewer reads it ends here: with a quote, at the first
    // quote or blank (so ~NAME "text"~ goes to NAME); without, at the closing
    // tilde (the end when there is none).
    const Char *keyword_end = nullptr;
    const Char *quote = nullptr;         // the first quote after the tilde; nullptr: none
    const Char *closing_quote = nullptr; // the first quote after quote; nullptr: none
    // The first tilde after the opening one, which closes a plain link; a
    // quote after it still makes the link one with a shown text (see
    // quote_after_plain_link). nullptr: none.
    const Char *plain_tilde = nullptr;
    // The tilde that closes the link: with a quote, the first after
    // closing_quote; without, plain_tilde. nullptr: none.
    const Char *closing_tilde = nullptr;
    // The shown text, [shown, shown_end): after the quote up to the closing
    // quote, or the keyword of a plain link up to its tilde. shown_end is
    // nullptr when that mark is missing.
    const Char *shown = nullptr;
    const Char *shown_end = nullptr;

    // A plain link's closing tilde stands before the first quote after its
    // tilde: the quote turns it into a link with a shown text.
    bool quote_after_plain_link() const { return quote && plain_tilde && plain_tilde < quote; }
};

namespace link_scan_detail {

template <class Char> inline const Char *find(const Char *from, const Char *end, char c)
{
    if constexpr (sizeof(Char) == 1)
        return static_cast<const Char *>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    else {
        const Char *at = std::find(from, end, static_cast<Char>(c));
        return at == end ? nullptr : at;
    }
}

template <class Char> inline bool is_space(Char c)
{
    return markup_is_space(static_cast<int>(static_cast<std::make_unsigned_t<Char>>(c)));
}

} // namespace link_scan_detail

// The first link in [begin, end).
template <class Char> inline link_marks<Char> link_scan(const Char *begin, const Char *end)
{
    using link_scan_detail::find;
    link_marks<Char> link;
    link.tilde = find(begin, end, markup_link);
    if (!link.tilde)
        return link;
    link.keyword = link.tilde + 1;
    link.quote = find(link.keyword, end, markup_quote);
    link.plain_tilde = find(link.keyword, end, markup_link);
    link.keyword_mark = std::min(link.quote ? link.quote : end, link.plain_tilde ? link.plain_tilde : end);
    if (link.quote) {
        link.closing_quote = find(link.quote + 1, end, markup_quote);
        link.closing_tilde = link.closing_quote ? find(link.closing_quote + 1, end, markup_link) : nullptr;
        link.shown = link.quote + 1;
        link.shown_end = link.closing_quote;
        const Char *k = link.keyword;
        while (k < end && *k != markup_quote && !link_scan_detail::is_space(*k))
            ++k;
        link.keyword_end = k;
        link.state = !link.closing_quote   ? link_state::no_closing_quote
                     : !link.closing_tilde ? link_state::no_closing_tilde
                                           : link_state::complete;
    } else {
        link.closing_tilde = link.plain_tilde;
        link.shown = link.keyword;
        link.shown_end = link.plain_tilde;
        link.keyword_end = link.plain_tilde ? link.plain_tilde : end;
        link.state = link.plain_tilde ? link_state::complete : link_state::no_closing_tilde;
    }
    return link;
}

} // namespace qs
