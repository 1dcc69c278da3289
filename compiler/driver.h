// qsmake's two passes over a help source: the check pass runs every line
// through the checker and counts the topic header lines; after a clean check
// pass the compile pass reserves the header, cuts the source into topics,
// compresses each one and writes the topic index into the header. The
// passes themselves, for tests, are in compiler/driver_internal.h.
#pragma once
#include "compiler/source.h"

#include <cstdio>

namespace qs {

enum build_status {
    build_done,   // the help file is complete and in place
    build_faulty, // the source has faulty lines; no help file was touched
    build_failed, // a fatal condition, reported; no help file was touched
    build_warned, // strict: the clean source gave warnings; no help file was touched
};

// What build_help_file does besides building (all off when none is given).
struct build_options {
    std::FILE *warnings = nullptr;    // where warnings go (compiler/warnings.h); none: not reported
    bool strict = false;              // a warning stops the build as a faulty line does
    bool quiet = false;               // no "Processing..." line
    std::FILE *host_topics = nullptr; // topic names a host shows, one a line, checked too
    const char *host_topics_name = nullptr;
};

// The check pass over the open source, then, when it is clean, the compile
// pass into the help file help_name (written safely: see compiler/output.h).
// Prints the checker's messages and every fatal message ("Unable to Open
// File: %s\n", "Error Reading File: %s\n", "Error Writing File: %s\n" and
// those of the topic index and the encoder). A help_name that names the
// source itself is refused with "Unable to Open File: %s\n". After a clean
// check pass the warnings are printed as options ask; a host topics file that
// cannot be read gives "Error Reading File: %s\n" with its name. On any
// result but build_done an existing help file of that name is left as it was.
build_status build_help_file(source_file *source, const char *help_name, const build_options *options = nullptr);

} // namespace qs
