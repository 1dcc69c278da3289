// The user's language: which translation of a help file to open. A program
// ships app.hlp beside app.ll_CC.hlp and app.ll.hlp (app.ru.hlp,
// app.pt_BR.hlp); the languages come from LANGUAGE (a colon-separated list,
// not used when the locale is C or POSIX), then the locale of LC_ALL,
// LC_MESSAGES or LANG, the first one set.
#pragma once
#include <cstddef>

namespace qs {

// Where the environment's values come from: getenv, or a table in tests.
using language_getenv = char *(*)(const char *name);

// The help file to open for path: for each language in turn, the first of
// path's ll_CC and ll translations that is a regular file (the language goes
// before the last extension of the file's name: app.hlp gives app.ru.hlp,
// app gives app.ru), else path itself. The result goes to out (room bytes);
// returns out, or path when no translation was found or its name does not
// fit.
const char *language_help_path(const char *path, language_getenv get, char *out, std::size_t room);

} // namespace qs
