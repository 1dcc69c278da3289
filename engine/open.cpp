// Opening and closing a help file: the topic index, the file the display
// reads topics from, the mouse set-up and the beep; closing also releases
// what searching kept.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "engine/search.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "screen/zones.h"

namespace qs {

namespace {

// The longest path help_open keeps; a longer one is refused, never cut.
constexpr std::size_t path_room = 4095;

struct open_state {
    std::FILE *file = nullptr;
    char path[path_room + 1] = {};
};

open_state opened;

} // namespace

std::FILE *help_file() { return opened.file; }

// The file and its index for help_open and help_open_quiet, after path was
// checked; loading the index shows "Error Reading Header" unless quiet.
static index_result open_file(const char *path, bool quiet)
{
    std::strcpy(opened.path, path);
    index_result result = quiet ? topic_index_read(opened.path)
                                : (topic_index_load(opened.path) ? index_result::loaded : index_result::damaged);
    if (result != index_result::loaded)
        return result;
    opened.file = std::fopen(opened.path, "rb");
    return opened.file ? index_result::loaded : index_result::cannot_open;
}

int help_open(const char *path, int use_mouse, beep_callback beep)
{
    if (opened.file || topic_index_head())
        help_close();
    help_hook = help_show;
    con_delay(10);
    if (!path || std::strlen(path) > path_room || open_file(path, false) != index_result::loaded)
        return 0;
    if (use_mouse == 1) {
        mouse_init();
        mouse_hide();
    } else {
        mouse_stop();
    }
    help_set_beep(beep);
    return 1;
}

index_result help_open_quiet(const char *path, beep_callback beep)
{
    if (opened.file || topic_index_head())
        help_close_quiet();
    // A directory opens for reading on Linux, then fails to read: it is no
    // help file at all rather than a damaged one.
    struct stat status;
    if (!path || std::strlen(path) > path_room || (stat(path, &status) == 0 && S_ISDIR(status.st_mode)))
        return index_result::cannot_open;
    index_result result = open_file(path, true);
    if (result != index_result::loaded) {
        help_close_quiet();
        return result;
    }
    help_hook = help_show;
    help_set_beep(beep);
    return result;
}

void help_close_quiet()
{
    topic_index_free();
    link_list_free();
    search_release();
    if (mouse_in_use()) {
        zone_clear();
        mouse_hide();
        mouse_stop();
    }
    help_hook = nullptr;
    help_set_beep(nullptr);
    if (opened.file) {
        std::fclose(opened.file);
        opened.file = nullptr;
    }
}

void help_close()
{
    help_close_quiet();
    // Keys typed while help was closing do not reach the host.
    while (con_key_waiting())
        con_read_key();
}

} // namespace qs
