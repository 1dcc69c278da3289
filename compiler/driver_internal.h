// The two passes of compiler/driver.h one by one: for tests and fuzzers,
// which run a pass alone or compare the streaming pass with the pool. The
// compile pass and how it shares its work are in compiler/compile_pass.h.
#pragma once
#include "compiler/compile_pass.h"
#include "compiler/driver.h"
#include "compiler/source.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

enum check_status {
    check_clean,  // every line passed the checker
    check_faulty, // some lines did not; the checker printed why
    check_failed, // the source could not be read; "Error Reading File: %s\n" was printed
};

// Pass 1: runs every line of the source from the current position through
// the checker, in order (the checker is not reset), and counts in *topics
// the header lines, the pieces read that begin with '.' (format/topic_cut.h,
// header_count): at least as many as the compile pass will record. *topics
// is set on every result; the source is left at its end.
check_status check_pass(source_file *source, uint32_t *topics);

} // namespace qs
