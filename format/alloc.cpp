#include "format/alloc.h"

#include <cstdlib>

namespace qs {

static int successes_before_failure = -1;

// Whether the allocation asked for now is the one a test wants to fail.
static bool failing_now()
{
    if (successes_before_failure == 0) {
        successes_before_failure = -1;
        return true;
    }
    if (successes_before_failure > 0)
        --successes_before_failure;
    return false;
}

void *alloc_get(std::size_t size) { return failing_now() ? nullptr : std::malloc(size ? size : 1); }

void *alloc_get_zeroed(std::size_t size) { return failing_now() ? nullptr : std::calloc(size ? size : 1, 1); }

void alloc_free(void *block) { std::free(block); }

void alloc_fail_after(int count) { successes_before_failure = count; }

bool alloc_failures_armed() { return successes_before_failure >= 0; }

} // namespace qs
