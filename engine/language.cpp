// Choosing the translation of a help file by the user's language.
#include "engine/language.h"

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>

namespace qs {

static const char *value_of(language_getenv get, const char *name)
{
    const char *value = get(name);
    return value && *value ? value : nullptr;
}

// The locale messages are shown in: the first of LC_ALL, LC_MESSAGES, LANG
// that is set and not empty.
static const char *messages_locale(language_getenv get)
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *value = value_of(get, name))
            return value;
    return nullptr;
}

// C, POSIX and C with a codeset (C.UTF-8) name no language: with them a
// user has not chosen one, and LANGUAGE is left alone, as gettext does.
static bool untranslated(const char *locale)
{
    return !locale || std::strcmp(locale, "POSIX") == 0 || std::strcmp(locale, "C") == 0 ||
           std::strncmp(locale, "C.", 2) == 0;
}

// The longest language part taken from one entry ("pt_BR", "sr_RS"); longer
// ones name no language a help file is shipped in.
constexpr std::size_t language_room = 31;

// A locale's language and territory without its codeset and modifier
// ("pt_BR.UTF-8@euro" gives "pt_BR") into language (language_room + 1
// bytes); false when it is C, too long, or holds a character a file name
// should not get from the environment.
static bool language_part(const char *begin, const char *end, char *language)
{
    std::size_t length = 0;
    for (const char *p = begin; p < end && *p != '.' && *p != '@'; ++p) {
        bool letter = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
        bool digit = *p >= '0' && *p <= '9';
        if ((!letter && !digit && *p != '_' && *p != '-') || length == language_room)
            return false;
        language[length++] = *p;
    }
    language[length] = 0;
    return length > 0 && std::strcmp(language, "C") != 0 && std::strcmp(language, "POSIX") != 0;
}

// path with language put before the extension of its file name, into out
// (room bytes); false when it does not fit or is no regular file.
static bool translation_there(const char *path, const char *language, std::size_t language_length, char *out,
                              std::size_t room)
{
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char *dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        dot = path + std::strlen(path);
    std::size_t stem = static_cast<std::size_t>(dot - path), extension = std::strlen(dot);
    if (stem + 1 + language_length + extension >= room)
        return false;
    std::memcpy(out, path, stem);
    out[stem] = '.';
    std::memcpy(out + stem + 1, language, language_length);
    std::memcpy(out + stem + 1 + language_length, dot, extension + 1);
    struct stat status;
    return stat(out, &status) == 0 && S_ISREG(status.st_mode);
}

// Tries the languages of one entry (ll_CC, then ll) into out.
static bool try_entry(const char *path, const char *begin, const char *end, char *out, std::size_t room)
{
    char language[language_room + 1];
    if (!language_part(begin, end, language))
        return false;
    std::size_t length = std::strlen(language);
    if (translation_there(path, language, length, out, room))
        return true;
    std::size_t territory = std::strcspn(language, "_-");
    return territory > 0 && territory < length && translation_there(path, language, territory, out, room);
}

const char *language_help_path(const char *path, language_getenv get, char *out, std::size_t room)
{
    if (!path || !*path || room == 0)
        return path;
    const char *locale = messages_locale(get);
    if (!untranslated(locale))
        if (const char *list = value_of(get, "LANGUAGE"))
            for (const char *begin = list;;) {
                const char *end = std::strchr(begin, ':');
                if (!end)
                    end = begin + std::strlen(begin);
                if (try_entry(path, begin, end, out, room))
                    return out;
                if (!*end)
                    break;
                begin = end + 1;
            }
    if (locale && try_entry(path, locale, locale + std::strlen(locale), out, room))
        return out;
    return path;
}

} // namespace qs
