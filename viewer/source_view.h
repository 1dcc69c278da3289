// qsview on a help source: telling a source from a help file by its first
// bytes, and compiling a source with qsmake's own driver into a help file in
// memory (a memory file the engine opens by its /proc/self/fd name), so that
// nothing is written to disk and the faults read exactly as qsmake's.
#pragma once
#include <cstdio>
#include <string>

namespace qs {

// Takes arg when it is one of qsmake's options for reading and compiling a
// source (compiler/source_options.h: --unicode, --utf8, --cp437): false when
// it is not one. The last one given counts.
bool source_view_option(const char *arg);

// Whether path names a help source: a regular file whose first byte (after a
// UTF-8 byte-order mark) is '.' and in which a line feed comes before any
// zero byte. Anything else (a help file, an empty file, a file that cannot be
// read, a pipe or a device) is not.
bool source_view_is_source(const char *path);

// A help file compiled into memory: open while descriptor is not -1.
struct source_help {
    int descriptor = -1;
    char path[32] = {}; // the name the engine opens it by
};

enum class source_build {
    built,  // the help file is complete
    faulty, // the source has faulty lines (listed)
    failed, // a fatal condition (reported): the source cannot be read, no memory
};

// Compiles the source at path into a new memory file help (any help held
// before is closed first). The faults and fatal messages are printed on
// standard output as qsmake prints them, without its title box, "Building..."
// and progress lines, or, with faults given, are put there instead and
// standard output and error are left alone (nothing reaches them meanwhile);
// warnings go to warnings (nullptr: nowhere).
// On any result but built help is closed.
source_build source_view_build(const char *path, source_help *help, std::FILE *warnings, std::string *faults);

// Copies the help file at path into a new memory file help (any help held
// before is closed first), so that a later version can be tried while this
// one stays readable. built, or failed with "Unable to Open File: %s\n" (and
// help closed) when it cannot be read whole; the message is put in faults,
// or printed on standard output when faults is nullptr.
source_build source_view_copy(const char *path, source_help *help, std::string *faults);

// Closes the memory file (harmless when none is open).
void source_help_close(source_help *help);

} // namespace qs
