// qsmake's two passes over a help source: the check pass runs every line
// through the checker and counts the topic header lines; after a clean check
// pass the compile pass reserves the header, cuts the source into topics,
// compresses each one and writes the topic index into the header.
#pragma once
#include "compiler/source.h"

#include <cstdio>

namespace qs {

enum build_status {
    build_done,    // the help file is complete and in place
    build_faulty,  // the source has faulty lines; no help file was touched
    build_failed,  // a fatal condition, reported; no help file was touched
};

// Cuts a topic header line after its name: the first white-space character
// becomes a line feed and the line ends there; a line without white space gets
// a line feed at its end (its buffer needs room for one more character). An
// empty line is left alone.
void trim_header_line(char *line);

// Pass 1 over the open source, then, when it is clean, pass 2 into the help
// file help_name (written safely: see compiler/output.h). Prints the checker's
// messages and every fatal message ("Unable to Open File: %s\n",
// "Error Reading File: %s\n", "Error Writing File: %s\n" and those of the
// topic index and the encoder). A help_name that names the source itself is
// refused with "Unable to Open File: %s\n". On any result but build_done an
// existing help file of that name is left as it was.
build_status check_pass(source_file *source, const char *help_name);

// How the compile pass shares its work: threads threads compress topics (1:
// the streaming pass alone on the calling thread; 0, the default: one a core,
// at most 4), the source read in batches of batch_bytes of topic text (0, the
// default: 512 KB). The help file and the messages are the same either way.
void compile_set_threads(int threads, std::size_t batch_bytes);

// Pass 2: the source from its first byte into help, whose write position is
// at the end of the reserved header. Prints the progress messages and a final
// "\n". On build_failed the fatal message is printed and the topic index is
// empty; help is left for the caller to discard.
build_status compile_pass(source_file *source, std::FILE *help, const char *help_name);

} // namespace qs
