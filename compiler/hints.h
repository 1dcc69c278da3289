// What qsmake says on standard error beside its fixed messages: a note after
// each fault with the source line an editor shows and what causes it (the
// limit, the tilde, the double quote), a warning at each long line that
// shifts the line numbers of later faults, and the summary of a build. The
// check pass tells it where each line it reads stands in the source; the
// checker tells it each fault it prints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qs {

// Why the checker printed a fault.
enum class hint_cause : uint8_t {
    header_name_long,    // "Keyword Too Long" on a header line; value: the name's characters
    header_no_name,      // "Missing Topic Name"
    tilde_alone,         // "No Ending '~' In Keyword": no tilde after the opening one
    keyword_long,        // "Keyword Too Long"; value: characters up to the first quote or tilde
    keyword_after_tilde, // the same, after a tilde that nothing closes
    keyword_space,       // "No Spaces Allowed In Keyword"
    quote_no_opening,    // "No Begining '"' In String Constant"
    quote_no_closing,    // "No Ending '"' In String Constant"
    shown_long,          // "String Constant Too Long"; value: the shown text's characters
    quote_after_plain,   // a plain link (name) followed by a double quote on its line
    line_long,           // "Line Length Error"; value: the counted characters
    unicode_character,   // a character a Unicode source may not hold, or bytes that are not UTF-8
};

// Back to the start of a build: no line read, no fault, no warning.
void hint_reset();
// The checked line read next stands on this line of the source (counted as
// an editor counts, from 1).
void hint_source_line(uint32_t line);
// The source line at line was read as pieces pieces (more than one) of
// characters characters, its line feed not counted.
void hint_long_line(uint32_t line, uint32_t pieces, uint32_t characters);
// The checker printed a fault for the piece it numbered piece. name: the
// plain link's name for quote_after_plain (and for the quote faults and
// shown_long when a plain link's closing tilde stands before the quote),
// else nullptr.
void hint_fault(uint32_t piece, hint_cause cause, uint32_t value, const char *name = nullptr,
                std::size_t name_length = 0);
// The faults told so far.
int hint_faults();

// After the check pass: the notes about its faults and the warnings (those
// of compiler/warnings.h and the long lines), merged in line order, printed
// to out. Returns the warnings printed, or -1, with nothing printed, when
// host_topics cannot be read (compiler/warnings.h, warn_collect).
int hint_report(std::FILE *out, const char *source_name, std::FILE *host_topics, const char *host_topics_name);
// The build's last line: "SOURCE: 2 faults, 1 warning; HELPFILE written" (or
// "not written"), with the faults told and the warnings hint_report printed.
void hint_summary(std::FILE *out, const char *source_name, const char *help_name, bool written);
// Whether a summary would say anything but a clean build.
bool hint_anything_to_say();

// Whether name (upper case) is close enough to word (upper case) to be what
// a slip of the keys made of it: one edit for short names, two for longer
// ones (an edit: a character added, left out, changed, or two side by side
// swapped); *distance gets the edits.
bool hint_names_close(const std::string &word, const std::string &name, int *distance);

} // namespace qs
