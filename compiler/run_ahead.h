// The build's two passes as one operation, the compile pass run ahead of the
// check pass where that saves time: while the calling thread runs the check
// pass, another thread compiles a second reading of the same file into the
// help file, reporting nothing, with room for the header lines the file's
// own bytes show (source_file::headers). The check pass's verdict then
// decides: a clean source whose header count agrees keeps that help file,
// and the progress messages are printed as the pass would have printed them;
// anything else (faults, warnings under strict, a failure of the pass run
// ahead, another count) throws it away, and the compile pass runs in order.
// Standard output, the help file and the result are the same either way.
#pragma once
#include "compiler/driver.h"
#include "compiler/source.h"

#include <cstdint>

namespace qs {

// The check pass and the warnings as the build runs them: build_done when
// the build goes on, with *topics the header lines the check pass counted;
// otherwise what the build ends with (reported).
using build_check = build_status (*)(source_file *source, const build_options *options, uint32_t *topics);

// check over the source, which stands at its first byte, then, when it lets
// the build go on, the compile pass (compiler/compile_pass.h) into the help
// file help_name with room for the records counted, put in place when it is
// complete; progress messages unless options say quiet.
build_status check_then_compile(source_file *source, const char *help_name, const build_options *options,
                                build_check check);

} // namespace qs
