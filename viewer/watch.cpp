#include "viewer/watch.h"

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "viewer/screen_end.h"
#include "viewer/source_view.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

// After a save, further events this close together belong to the same save
// (an editor that writes, then renames; a writer that closes twice): the
// source is compiled once they stop.
constexpr int settle_ms = 40;

namespace {

struct watched {
    int events = -1;        // the inotify descriptor
    std::string name;       // the source's name in its directory
    bool help_file = false; // a help file is followed, not a source
};

} // namespace

// Reads every event waiting: true when one says that a file of the source's
// name was closed after writing or moved into place (or events were lost).
static bool read_events(const watched *w)
{
    bool saved = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t got = read(w->events, buffer, sizeof buffer);
        if (got <= 0)
            return saved;
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->mask & IN_Q_OVERFLOW)
                saved = true;
            else if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && event->len > 0 && w->name == event->name)
                saved = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
}

// Called when the events have input: true when the source was saved, once
// the events of that save have stopped coming.
static bool source_saved(void *context)
{
    const auto *w = static_cast<const watched *>(context);
    if (!read_events(w))
        return false;
    pollfd p = {w->events, POLLIN, 0};
    while (poll(&p, 1, settle_ms) > 0)
        read_events(w);
    return true;
}

// Blocks until the source is saved.
static void wait_for_save(watched *w)
{
    pollfd p = {w->events, POLLIN, 0};
    for (;;) {
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            return;
        if (source_saved(w))
            return;
    }
}

// A new version of what is followed, in a memory file of its own: the source
// compiled (its messages kept in faults), or the help file copied.
static source_build rebuild(const char *path, const watched *w, source_help *fresh, std::string *faults)
{
    return w->help_file ? source_view_copy(path, fresh, faults) : source_view_build(path, fresh, nullptr, faults);
}

// The first line of a build's messages, for a message box.
static std::string first_line(const std::string &faults)
{
    std::string line = faults.substr(0, faults.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// When the display could not show anything: a box over the empty screen
// until the next save (true) or until the user leaves with Esc or q (false).
static bool wait_in_box(watched *w)
{
    std::string text = "Waiting for the next save of " + w->name;
    bool boxed = win_message_open(0, 10, text.c_str()) != nullptr;
    con_set_wake(w->events);
    bool saved = false;
    for (;;) {
        int key = input_wait(true);
        if (key == input_woken) {
            if ((saved = source_saved(w)))
                break;
            continue;
        }
        if (key == input_esc || key == 'q')
            break;
        help_beep();
    }
    con_set_wake(-1);
    if (boxed)
        win_close();
    return saved;
}

static bool watch_directory(const char *given, watched *w)
{
    // Through a symbolic link, the file it names is the one editors write.
    char resolved[PATH_MAX];
    struct stat status;
    const char *path =
        lstat(given, &status) == 0 && S_ISLNK(status.st_mode) && realpath(given, resolved) ? resolved : given;
    const char *slash = std::strrchr(path, '/');
    std::string directory = slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : ".";
    w->name = slash ? slash + 1 : path;
    w->events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w->events < 0 || inotify_add_watch(w->events, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        std::fprintf(stderr, "qsview: cannot watch %s: %s\n", directory.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The display over the compiled help, shown again after every save, until
// the user leaves. The help open in the engine is help's.
static help_result follow_source(const char *path, const char *topic, beep_callback beep, watched *w, source_help *help)
{
    con_text_background(1);
    con_clear();
    help_set_cursor(0x0607);
    help_set_explode(1);
    std::string shown_topic = topic, notice;
    help_follow follow = {};
    follow.wake = w->events;
    follow.woken = source_saved;
    follow.context = w;
    for (;;) {
        follow.notice = notice.empty() ? nullptr : notice.c_str();
        help_result shown = help_show_following(shown_topic.c_str(), &follow);
        // Only the first window grows: a new version replaces the old in place.
        help_set_explode(0);
        if (follow.ended_by_user || con_failed() != con_failure::none || shown == help_result::broken ||
            shown == help_result::no_zone_memory || shown == help_result::no_terminal)
            return shown;
        if (follow.ended_by_wake) {
            shown_topic = follow.topic;
            follow.page = follow.shown_page;
        } else if (shown == help_result::no_topic && shown_topic != topic) {
            // The topic is gone from the source: the one asked for at the start.
            shown_topic = topic;
            follow.page = 0;
            continue;
        } else if (!wait_in_box(w)) {
            // Nothing to show (no such topic, too many pages): the next save may mend it.
            return help_result::ok;
        }
        source_help fresh;
        std::string faults;
        switch (rebuild(path, w, &fresh, &faults)) {
        case source_build::built:
            if (help_result opened = help_open(fresh.path, 1, beep); opened == help_result::ok) {
                source_help_close(help);
                *help = fresh;
                notice.clear();
                continue;
            } else if (opened == help_result::damaged || opened == help_result::no_memory) {
                notice = "Error Reading Header";
            } else {
                notice = "Unable to Open File: " + std::string(path);
            }
            source_help_close(&fresh);
            // The last good help again; it opened before, so it opens now.
            help_open(help->path, 1, beep);
            break;
        case source_build::faulty:
        case source_build::failed:
            notice = first_line(faults);
            if (notice.empty())
                notice = "Unable to Open File: " + std::string(path);
            break;
        }
    }
}

int watch_run(const char *path, const char *topic, beep_callback beep)
{
    watched w;
    // A file that is not there yet, or still empty, is a source being
    // written; one that reads as something else is a help file.
    struct stat status;
    w.help_file = stat(path, &status) == 0 && status.st_size > 0 && !source_view_is_source(path);
    if (!watch_directory(path, &w)) {
        if (w.events >= 0)
            close(w.events);
        return 1;
    }
    source_help help;
    if (w.help_file && source_view_copy(path, &help, nullptr) != source_build::built) {
        close(w.events);
        return 1;
    }
    // A first version with faults is listed as qsmake lists it; the terminal
    // is taken only once there is help to show.
    while (!w.help_file && source_view_build(path, &help, stderr, nullptr) != source_build::built) {
        std::fprintf(stderr, "qsview: waiting for %s to be saved again (Ctrl-C leaves)\n", path);
        std::fflush(stdout);
        wait_for_save(&w);
    }
    con_delay(10);
    if (help_result opened = help_open(help.path, 1, beep); opened != help_result::ok) {
        if (opened == help_result::damaged || opened == help_result::no_memory)
            win_message(0, 10, "Error Reading Header");
        help_close();
        con_end();
        std::printf("Unable to Open File: %s\n", path);
        source_help_close(&help);
        close(w.events);
        return 1;
    }
    help_result shown = follow_source(path, topic, beep, &w, &help);
    help_close();
    source_help_close(&help);
    close(w.events);
    return viewer_end_screen(shown);
}

} // namespace qs
