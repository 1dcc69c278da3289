// Any bytes as a help file for qsdump check: no crash, no read or write out
// of bounds, no hang, whatever the index and the streams hold.
#include <cstdint>
#include <cstdio>

#include "engine/library_reset.h"
#include "tools/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::FILE *sink = std::fopen("/dev/null", "w");
    qs::library_reset();
    qs::dump_check(data, size, sink);
    return 0;
}
