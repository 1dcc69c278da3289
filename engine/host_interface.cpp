// The public C interface (include/quillscope.h) over the help engine: qs_
// names with result codes a host can act on. The only names the shared
// library exports.
#include "quillscope.h"

#include "engine/help.h"

namespace qs {
namespace {

// The version as one string, from the numbers in the header.
#define QS_STRINGIFY_(x) #x
#define QS_STRINGIFY(x) QS_STRINGIFY_(x)
constexpr const char version_text[] =
    QS_STRINGIFY(QS_VERSION_MAJOR) "." QS_STRINGIFY(QS_VERSION_MINOR) "." QS_STRINGIFY(QS_VERSION_PATCH);
#undef QS_STRINGIFY
#undef QS_STRINGIFY_

} // namespace
} // namespace qs

extern "C" {

const char *qs_version(void) { return qs::version_text; }

int qs_open(const char *path, int use_mouse, qs_beep_function beep)
{
    return qs::help_open(path, use_mouse, beep) == 1 ? QS_OK : QS_CANNOT_OPEN;
}

int qs_show(const char *topic)
{
    qs::help_show(topic);
    return QS_OK;
}

void qs_close(void) { qs::help_close(); }

void qs_set_colors(int frame, int title, int text, int window_background, int selected, int selected_background,
                   int link, int bar_background, int bar_text, int bar_keys)
{
    qs::help_set_colors(frame, title, text, window_background, selected, selected_background, link, bar_background,
                        bar_text, bar_keys);
}

void qs_set_explode(int on) { qs::help_set_explode(on); }

void qs_set_cursor(int shape) { qs::help_set_cursor(shape); }

} // extern "C"
