// Opening and closing a help file: the topic index, the file the display
// reads topics from, the mouse set-up and the beep; closing also releases
// what searching kept.
#include <cstdio>
#include <cstring>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "engine/search.h"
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

const char *help_opened_path() { return opened.file ? opened.path : nullptr; }

help_result help_open(const char *path, int use_mouse, beep_callback beep)
{
    if (opened.file || topic_index_head())
        help_close();
    help_hook = help_show;
    if (!path || std::strlen(path) > path_room)
        return help_result::cannot_open;
    std::strcpy(opened.path, path);
    if (help_result loaded = topic_index_load(opened.path); loaded != help_result::ok)
        return loaded;
    opened.file = std::fopen(opened.path, "rb");
    if (!opened.file)
        return help_result::cannot_open;
    if (use_mouse == 1) {
        mouse_init();
        mouse_hide();
    } else {
        mouse_stop();
    }
    help_set_beep(beep);
    return help_result::ok;
}

void help_close()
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

} // namespace qs
