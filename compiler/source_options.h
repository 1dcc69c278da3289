// The command-line options that say how a help source is read, in one place
// for every program that reads sources: --unicode (a Unicode help file, the
// source's UTF-8 stored as it stands), --utf8 and --cp437 (a code page 437
// help file from a UTF-8 or a byte source). The last one given counts.
#pragma once
#include "compiler/source.h"

#include <cstring>

namespace qs {

// Their lines of a program's --help text.
constexpr const char source_options_help[] =
    "      --unicode     read SOURCE as UTF-8 and build a Unicode help file\n"
    "                    (its text kept as UTF-8; lengths counted in columns)\n"
    "      --utf8        read SOURCE as UTF-8 (into a code page 437 file)\n"
    "      --cp437       read SOURCE as code page 437 bytes (by default UTF-8\n"
    "                    when it is valid UTF-8 with a non-ASCII character)\n";

// Whether arg is one of these options; if so, *encoding gets the
// source_encoding it asks for.
inline bool source_option(const char *arg, int *encoding)
{
    if (std::strcmp(arg, "--unicode") == 0)
        *encoding = source_unicode;
    else if (std::strcmp(arg, "--utf8") == 0)
        *encoding = source_utf8;
    else if (std::strcmp(arg, "--cp437") == 0)
        *encoding = source_bytes;
    else
        return false;
    return true;
}

} // namespace qs
