#include "format/alloc.h"

#include <cstdlib>

namespace qs {

static int successes_before_failure = -1;

void *alloc_get(std::size_t size)
{
    if (successes_before_failure == 0) {
        successes_before_failure = -1;
        return nullptr;
    }
    if (successes_before_failure > 0)
        --successes_before_failure;
    return std::malloc(size ? size : 1);
}

void alloc_free(void *block) { std::free(block); }

void alloc_fail_after(int count) { successes_before_failure = count; }

} // namespace qs
