/* A failing allocator for end-to-end tests, loaded with LD_PRELOAD into a
 * program built against the installed library (which carries no failure
 * injection of its own): every malloc of exactly QS_TEST_FAIL_SIZE bytes
 * fails, as it would with the heap exhausted. Everything else goes to the C
 * library's own allocator. */
#include <errno.h>
#include <stdlib.h>

extern void *__libc_malloc(size_t size);

static size_t failing_size(void)
{
    static int known;
    static size_t size;
    if (!known) {
        const char *wanted = getenv("QS_TEST_FAIL_SIZE");
        size = wanted ? (size_t)strtoul(wanted, NULL, 10) : 0;
        known = 1;
    }
    return size;
}

void *malloc(size_t size)
{
    if (size != 0 && size == failing_size()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
