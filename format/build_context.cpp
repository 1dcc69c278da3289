/*
 * Supplies the default build settings and prints fatal messages to the stream a context names.
 */
#include "format/build_context.h"

#include "format/alloc.h"
#include "format/alloc_table.h"

#include <cstdarg>

namespace qs {

// Filled by position: get and get_table share a type, so swapping them would still compile.
const build_allocator seam_allocator = {alloc_get, alloc_free, alloc_get_table, alloc_free_table};

const build_context &build_defaults()
{
    static const build_context defaults = {stdout, &seam_allocator};
    return defaults;
}

void build_report(const build_context &context, const char *format, ...)
{
    if (!context.report)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(context.report, format, arguments);
    va_end(arguments);
}

} // namespace qs
