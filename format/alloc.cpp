/*
 * Wraps the C heap; under QS_TESTING a countdown shared by both allocators can turn one request
 * into nullptr.
 */
#include "format/alloc.h"

#include <cstdlib>

namespace qs {

#if defined(QS_TESTING)
static int successes_before_failure = -1;

bool alloc_failing_now()
{
    // After alloc_fail_after(2), two calls count down to 0 and the third fails, restoring -1.
    if (successes_before_failure == 0) {
        successes_before_failure = -1;
        return true;
    }
    if (successes_before_failure > 0)
        --successes_before_failure;
    return false;
}

void alloc_fail_after(int count) { successes_before_failure = count; }

bool alloc_failures_armed() { return successes_before_failure >= 0; }
#else
static constexpr bool alloc_failing_now() { return false; }
#endif

// Size 0 becomes 1 because malloc(0) may return nullptr, which would look like failure.
void *alloc_get(std::size_t size) { return alloc_failing_now() ? nullptr : std::malloc(size ? size : 1); }

void *alloc_get_zeroed(std::size_t size) { return alloc_failing_now() ? nullptr : std::calloc(size ? size : 1, 1); }

void alloc_free(void *block) { std::free(block); }

} // namespace qs
