/*
 * Gathers faults and overlong lines while a source is checked, then prints them as notes and
 * warnings in one listing ordered by source line. Everything gathered sits in one global state, so
 * hint_reset has to come between two sources. The current line must be set before a fault is
 * recorded, because the fault copies it. hint_report merges the gathered entries with the
 * diagnostics from warn_collect and stores the warning count, which the summary and
 * hint_anything_to_say read afterwards. hint_names_close stands apart from that state: it decides
 * whether two names are a few typing slips from each other.
 */
#include "compiler/hints.h"

#include "compiler/warnings.h"
#include "format/markup.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qs {

namespace {

// One fault under two numberings, which drift apart once a source line has been checked as several
// pieces.
struct fault_note {
    uint32_t piece; // as the checker numbered it
    uint32_t line;  // as an editor numbers it
    hint_cause cause;
    // Its meaning depends on cause: for the causes about length it is the count the note quotes.
    uint32_t value;
    // The plain link before a stray quote; empty when there is none, which selects the other
    // wording in note_text.
    std::string name;
};

struct long_line {
    uint32_t line;
    uint32_t first_piece; // as the checker numbered it
    uint32_t pieces;
    uint32_t characters;
};

struct hint_state {
    uint32_t line = 1;         // the source line of the piece being checked
    uint32_t extra_pieces = 0; // pieces read so far beyond one a source line
    std::vector<fault_note> faults;
    std::vector<long_line> long_lines;
    // Stays 0 until hint_report succeeds.
    int warnings = 0; // printed by hint_report
};

hint_state hints;

} // namespace

void hint_reset() { hints = hint_state(); }

void hint_source_line(uint32_t line) { hints.line = line; }

void hint_long_line(uint32_t line, uint32_t pieces, uint32_t characters)
{
    hints.long_lines.push_back({line, line + hints.extra_pieces, pieces, characters});
    hints.extra_pieces += pieces - 1;
}

void hint_fault(uint32_t piece, hint_cause cause, uint32_t value, const char *name, std::size_t name_length)
{
    // The name is copied, so the caller's buffer may change afterwards; a null name is stored as
    // an empty string.
    hints.faults.push_back({piece, hints.line, cause, value, name ? std::string(name, name_length) : std::string()});
}

int hint_faults() { return static_cast<int>(hints.faults.size()); }

static std::string number(uint32_t n) { return std::to_string(n); }

// The note for one fault: why it is one, and the rule or limit behind it.
static std::string note_text(const fault_note &f)
{
    const std::string name_max = number(markup_name_max);
    const std::string plain = "~" + f.name + "~";
    const std::string rewrite = "write ~" + f.name + "\"" + f.name + "\"~ instead";
    switch (f.cause) {
    case hint_cause::header_name_long:
        return "a line that begins with '.' begins a topic, and a topic name has at most " + name_max +
               " characters (this one has " + number(f.value) + "); a text line cannot begin with '.'";
    case hint_cause::header_no_name:
        return "a line that begins with '.' begins a topic, and the topic's name must follow the '.' at once; a "
               "text line cannot begin with '.'";
    case hint_cause::tilde_alone:
        return "a '~' always opens or closes a link, and no '~' after this one closes it: a tilde cannot stand "
               "in text, only in a link's shown text (~NAME\"~/.config\"~)";
    case hint_cause::keyword_long:
        return "a link names a topic, and a topic name has at most " + name_max + " characters; " + number(f.value) +
               " stand between this link's '~' and the next '~' or '\"'";
    case hint_cause::keyword_after_tilde:
        return "the text after the lone '~' was read as a link's topic name: " + number(f.value) +
               " characters, where a topic name has at most " + name_max;
    case hint_cause::keyword_space:
        return "a link's topic name holds no blanks: to show words, write ~NAME\"the words\"~; and since a '~' "
               "always opens or closes a link, a tilde cannot stand in text";
    case hint_cause::quote_no_opening:
        if (!f.name.empty())
            return "the '\"' after the plain link " + plain +
                   " is read as the start of its shown text, and nothing closes it: a plain link cannot be "
                   "followed on its line by a double quote; " +
                   rewrite;
        return "a link's shown text stands between two '\"' (~NAME\"shown text\"~), and this link has only the "
               "closing one";
    case hint_cause::quote_no_closing:
        if (!f.name.empty())
            return "the '\"' after the plain link " + plain +
                   " is read as the start of its shown text, and nothing closes it: a plain link cannot be "
                   "followed on its line by a double quote; " +
                   rewrite;
        return "a link's shown text stands between two '\"' (~NAME\"shown text\"~), and this one has no closing "
               "'\"' on its line";
    // The braces are required: without them a jump to a later case label would cross the
    // initialisation of text.
    case hint_cause::shown_long: {
        std::string text = "a link's shown text has at most " + number(markup_shown_text_max) +
                           " characters; this one has " + number(f.value);
        if (!f.name.empty())
            text += ": the text between the '\"' after the plain link " + plain +
                    " and the next '\"' was read as its shown text (a plain link cannot be followed on its "
                    "line by a double quote)";
        return text;
    }
    case hint_cause::quote_after_plain:
        return "the plain link " + plain +
               " has its closing '~', but the '\"' after it on the line is read as "
               "the start of its shown text, and no '~' follows the closing '\"': a plain link cannot be "
               "followed on its line by a double quote; " +
               rewrite;
    case hint_cause::line_long:
        return "the viewer shows at most " + number(markup_counted_max) +
               " characters of a text line (the markup of links is not counted); this one counts " + number(f.value);
    case hint_cause::unicode_character:
        return "a Unicode source holds UTF-8 text without control characters (a tab among them; the line feed "
               "aside) or bidirectional controls, and each zero-width character follows a drawn one, at most two "
               "on one character";
    }
    // Reached only by a value none of the cases handles.
    return "";
}

int hint_report(std::FILE *out, const char *source_name, std::FILE *host_topics, const char *host_topics_name)
{
    // Collected before any output, so a failure returns -1 with nothing written to out here and
    // the stored count unchanged.
    std::vector<diagnostic> warnings;
    if (!warn_collect(source_name, host_topics, host_topics_name, &warnings))
        return -1;
    std::vector<diagnostic> lines;
    for (const fault_note &f : hints.faults)
        lines.push_back({f.line, std::string(source_name) + ":" + number(f.line) + ": note: " + note_text(f) + "\n"});
    // Notes explain faults and are not counted as warnings.
    int count = static_cast<int>(warnings.size());
    // A long line matters here only when a fault after it is numbered otherwise than an editor numbers it.
    for (const long_line &l : hints.long_lines) {
        // Both sides are piece numbers, so shifts from earlier long lines cancel out. A fault in
        // the line's first piece still has the right number as far as this line goes; one in its
        // second piece is already off by one.
        bool shifts = std::any_of(hints.faults.begin(), hints.faults.end(),
                                  [&l](const fault_note &f) { return f.piece > l.first_piece; });
        if (!shifts)
            continue;
        // The figure given is this line's own shift, pieces - 1; earlier long lines add theirs on
        // top.
        lines.push_back({l.line, std::string(source_name) + ":" + number(l.line) + ": warning: this line of " +
                                     number(l.characters) + " characters is checked as " + number(l.pieces) +
                                     " lines of at most " + number(markup_line_read) +
                                     ", so the fault messages number the lines after it " + number(l.pieces - 1) +
                                     " higher than an editor does (the notes give the editor's line)\n"});
        ++count;
    }
    // Notes first at a line: they follow the faults; the rest in their own order.
    lines.insert(lines.end(), warnings.begin(), warnings.end());
    // The sort must be stable, since entries of equal line keep the order they were added in:
    // notes, long-line warnings, collected warnings.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const diagnostic &a, const diagnostic &b) { return a.line < b.line; });
    for (const diagnostic &d : lines)
        std::fputs(d.text.c_str(), out);
    hints.warnings = count;
    return count;
}

static std::string counted(int n, const char *what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

void hint_summary(std::FILE *out, const char *source_name, const char *help_name, bool written)
{
    // The strings from counted live until the whole call ends, so their c_str pointers stay valid
    // while fprintf runs.
    std::fprintf(out, "%s: %s, %s; %s %s\n", source_name, counted(hint_faults(), "fault").c_str(),
                 counted(hints.warnings, "warning").c_str(), help_name, written ? "written" : "not written");
}

// Meaningful for warnings only after hint_report has run; faults count at once.
bool hint_anything_to_say() { return !hints.faults.empty() || hints.warnings > 0; }

// Identical names give false, with *distance 0. When the early length test fails, *distance is not
// written at all.
bool hint_names_close(const std::string &word, const std::string &name, int *distance)
{
    std::size_t n = word.size(), m = name.size();
    std::size_t shorter = std::min(n, m), longer = std::max(n, m);
    int most = longer <= 4 ? 1 : 2;
    // Each missing character costs one edit, so a length gap above the allowance settles the
    // answer without the table.
    if (shorter == 0 || longer - shorter > static_cast<std::size_t>(most))
        return false;
    // Edits with swaps of neighbours, three rows of the table at a time.
    std::vector<int> before(m + 1), last(m + 1), row(m + 1);
    // Row zero: building the first j characters of name from nothing takes j insertions.
    for (std::size_t j = 0; j <= m; ++j)
        last[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            int change = word[i - 1] == name[j - 1] ? 0 : 1;
            // The cheapest of dropping a character of word, inserting one of name, or keeping or
            // changing the current pair.
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // A swap of neighbours costs one edit, counted from two rows back. For TOPCI against
            // TOPIC, at i = j = 5, before[3] is 0, so the distance is 1 instead of 2.
            if (i > 1 && j > 1 && word[i - 1] == name[j - 2] && word[i - 2] == name[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: before takes row i - 1, last takes row i, and the
        // oldest storage is overwritten next. The finished row is therefore in last after the
        // loop.
        before.swap(last);
        last.swap(row);
    }
    *distance = last[m];
    // A name all of whose characters would change is no slip.
    return *distance > 0 && *distance <= most && static_cast<std::size_t>(*distance) < shorter;
}

} // namespace qs
