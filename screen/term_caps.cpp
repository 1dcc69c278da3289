// Terminal capabilities from the environment and the compiled terminfo entry.
#include "screen/term_caps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qs {

namespace {

// Positions of the few capabilities we read, in terminfo's fixed order.
constexpr int number_max_colors = 13;
constexpr int string_enter_ca_mode = 28;
constexpr int string_key_mouse = 355;

// With found false, term_caps_from goes by the terminal's name instead; found with colors still -1
// means a valid entry that gives no colours, which counts as 0.
struct terminfo_facts {
    bool found = false;
    int colors = -1; // -1: not given
    bool alt_screen = false;
    bool mouse = false;
};

} // namespace

static bool starts_with(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// strncasecmp stops at the null that ends text, so a part longer than what is left is a mismatch,
// not a read past the end.
static bool contains_ignoring_case(const char *text, const char *part)
{
    std::size_t n = std::strlen(part);
    for (; *text; ++text)
        if (strncasecmp(text, part, n) == 0)
            return true;
    return false;
}

// An empty variable counts as unset: with LC_ALL empty, the locale comes from LC_CTYPE.
static bool set(const char *value) { return value && *value; }

// Entries are little-endian whatever the host: the bytes 1A 01 give 0x011A, which is 0432.
static unsigned read16(const uint8_t *p) { return p[0] | (p[1] << 8); }

// The legacy format (magic 0432) holds numbers in 16 bits, the newer one
// (01036) in 32; everything else is laid out the same. Any field that points
// outside the entry makes the whole entry count as missing.
static terminfo_facts parse_terminfo(const uint8_t *data, std::size_t size)
{
    terminfo_facts facts;
    // The header is six 16-bit fields, 12 bytes.
    if (!data || size < 12)
        return facts;
    unsigned magic = read16(data);
    if (magic != 0432 && magic != 01036)
        return facts;
    std::size_t number_size = magic == 01036 ? 4 : 2;
    std::size_t names = read16(data + 2), bools = read16(data + 4), numbers = read16(data + 6);
    std::size_t strings = read16(data + 8), table_size = read16(data + 10);
    std::size_t numbers_at = 12 + names + bools;
    // Numbers start at an even offset: 15 bytes of names and 38 of bools end at 65, so the numbers
    // begin at 66.
    numbers_at += numbers_at & 1;
    std::size_t strings_at = numbers_at + numbers * number_size;
    std::size_t table_at = strings_at + strings * 2;
    // Each section starts where the one before it ends, so this one check bounds them all. The
    // counts are 16-bit, so the sums cannot overflow. Bytes after the string table are allowed.
    if (table_at + table_size > size)
        return facts;
    facts.found = true;
    if (number_max_colors < static_cast<int>(numbers)) {
        const uint8_t *p = data + numbers_at + number_max_colors * number_size;
        // The signed casts matter: an absent number is stored as -1, and read unsigned it would
        // pass for a huge colour count.
        long value = number_size == 4 ? static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24))
                                      : static_cast<int16_t>(read16(p));
        if (value >= 0)
            facts.colors = value > 0x7FFF ? 0x7FFF : static_cast<int>(value);
    }
    // An entry may hold fewer strings than terminfo defines, so an index past its count means
    // absent. Offsets 0xFFFF and 0xFFFE mark absent and cancelled strings.
    auto has_string = [&](int index) {
        if (index >= static_cast<int>(strings))
            return false;
        unsigned offset = read16(data + strings_at + index * 2);
        return offset < 0xFFFE && offset < table_size;
    };
    facts.alt_screen = has_string(string_enter_ca_mode);
    facts.mouse = has_string(string_key_mouse);
    return facts;
}

// The list must end with nullptr, which is what stops the loop.
static bool name_in(const char *term, const char *const *prefixes)
{
    for (; *prefixes; ++prefixes)
        if (starts_with(term, *prefixes))
            return true;
    return false;
}

// Terminals known to speak xterm's language (mouse reports, alternate screen).
static const char *const xterm_like[] = {"xterm", "screen", "tmux",    "rxvt",  "alacritty", "kitty", "foot", "st-",
                                         "vte",   "gnome",  "konsole", "putty", "wezterm",   "iterm", nullptr};
static const char *const without_colors[] = {"vt52", "vt100", "vt102", "vt220", "vt320", "dumb", nullptr};

term_caps term_caps_from(const term_environment &environment, const uint8_t *terminfo, size_t terminfo_size)
{
    term_caps caps;
    const char *term = set(environment.term) ? environment.term : "";
    caps.usable = *term && std::strcmp(term, "dumb") != 0;

    // The locale's character set: the first of LC_ALL, LC_CTYPE, LANG that is set.
    const char *locale = set(environment.lc_all)     ? environment.lc_all
                         : set(environment.lc_ctype) ? environment.lc_ctype
                                                     : environment.lang;
    caps.utf8 = set(locale) && (contains_ignoring_case(locale, "utf-8") || contains_ignoring_case(locale, "utf8"));

    terminfo_facts facts = parse_terminfo(terminfo, terminfo_size);
    bool xterm_family = name_in(term, xterm_like);
    int colors;
    // An entry outranks the name: one without colours gives 0, while an unknown name without an
    // entry gets 8.
    if (facts.found && facts.colors >= 0)
        colors = facts.colors;
    else if (facts.found)
        colors = 0;
    else if (std::strstr(term, "256col") || std::strstr(term, "direct"))
        colors = 256;
    else if (name_in(term, without_colors) || std::strstr(term, "mono"))
        colors = 0;
    else
        colors = 8;
    const char *colorterm = set(environment.colorterm) ? environment.colorterm : "";
    // COLORTERM only raises a terminal that already has colours: vt100 without an entry stays at 0
    // even with truecolor set.
    if (colors >= 8 && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        colors = 256;
    // This comes after COLORTERM so that NO_COLOR wins over it.
    if (set(environment.no_color))
        colors = 0;
    // Rounds down to a level the writer knows: 256 and 88 give 16, 8 stays 8, 4 gives 0.
    caps.colors = colors >= 16 ? 16 : colors >= 8 ? 8 : 0;

    // For the mouse the name can add to what the entry says; for the alternate screen an entry
    // decides alone, even when the name is xterm's.
    caps.mouse = facts.mouse || xterm_family;
    caps.alt_screen = facts.found ? facts.alt_screen : xterm_family;
    // The Linux console and others would print the 'q' of a cursor-style
    // sequence they do not know, so only the xterm line gets it.
    caps.cursor_style = starts_with(term, "xterm") || starts_with(term, "tmux") || starts_with(term, "rxvt-unicode") ||
                        starts_with(term, "alacritty") || starts_with(term, "kitty") || starts_with(term, "foot");
    return caps;
}

// A file that cannot be opened gives an empty vector, as an empty file does, and find_terminfo
// then tries the next place. Reading stops at 1 MiB.
static std::vector<uint8_t> read_small_file(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return bytes;
    uint8_t buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < (1u << 20))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// Entries live in <dir>/<first letter>/<name>, or <dir>/<hex of first letter>/<name>.
static std::vector<uint8_t> find_terminfo(const char *term)
{
    // The order of dirs is the order of search, so the user's own directories come before the
    // system's.
    std::vector<std::string> dirs;
    if (set(std::getenv("TERMINFO")))
        dirs.push_back(std::getenv("TERMINFO"));
    if (set(std::getenv("HOME")))
        dirs.push_back(std::string(std::getenv("HOME")) + "/.terminfo");
    if (set(std::getenv("TERMINFO_DIRS"))) {
        std::string list = std::getenv("TERMINFO_DIRS");
        std::size_t start = 0;
        // Empty items are skipped, so a::b gives a and b. The last item sets end to the list's
        // size, and start then passes it and ends the loop.
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                dirs.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char *dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        dirs.push_back(dir);
    // The name becomes part of a path: a slash or two dots could lead out of the directories, and
    // an empty name has no first letter to look under.
    if (!*term || std::strchr(term, '/') || std::strstr(term, ".."))
        return {};
    char hex[3];
    // The cast keeps a byte from 0x80 up from being sign-extended, which would not fit two digits.
    // For xterm this gives 78.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string &dir : dirs)
        for (const std::string &sub : {std::string(1, term[0]), std::string(hex)}) {
            // The first file with content ends the search, even if parse_terminfo then rejects it;
            // the name decides in that case.
            std::vector<uint8_t> bytes = read_small_file(dir + "/" + sub + "/" + term);
            if (!bytes.empty())
                return bytes;
        }
    return {};
}

// The getenv pointers are only read during this call; the result holds plain values and keeps none
// of them.
term_caps term_caps_detect()
{
    term_environment environment;
    environment.term = std::getenv("TERM");
    environment.lc_all = std::getenv("LC_ALL");
    environment.lc_ctype = std::getenv("LC_CTYPE");
    environment.lang = std::getenv("LANG");
    environment.colorterm = std::getenv("COLORTERM");
    environment.no_color = std::getenv("NO_COLOR");
    std::vector<uint8_t> terminfo = find_terminfo(environment.term ? environment.term : "");
    return term_caps_from(environment, terminfo.empty() ? nullptr : terminfo.data(), terminfo.size());
}

} // namespace qs
