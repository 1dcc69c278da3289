// The terminal backend on a pseudo-terminal that fails. A child process
// whose controlling terminal is the pty takes it (as its owner, or as a
// host's guest). Hang-up: the child waits in a console call and the parent
// closes the master, as a terminal emulator that goes away does; whatever
// the child does with SIGHUP, the call must come back with the answers of a
// dead device instead of polling it for ever. Out of memory: the child's
// allocations fail while it gives the terminal back, which must happen all
// the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/guest.h"
#include "screen/keys.h"
#include "screen/mouse.h"

using namespace qs;

namespace {

// Set in a child only: every allocation through operator new fails, as when
// the machine is out of memory.
bool allocations_fail = false;

} // namespace

// The replacements themselves: free gets what malloc gave operator new,
// which the compiler cannot see when it inlines a container's delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    if (allocations_fail)
        throw std::bad_alloc();
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept { std::free(block); }

void operator delete(void *block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

enum class hang_up_action { ignore, catch_it, by_default };

void host_handler(int) {}

void set_action(hang_up_action action)
{
    struct sigaction a;
    std::memset(&a, 0, sizeof a);
    sigemptyset(&a.sa_mask);
    a.sa_handler = action == hang_up_action::ignore     ? SIG_IGN
                   : action == hang_up_action::catch_it ? host_handler
                                                        : SIG_DFL;
    sigaction(SIGHUP, &a, nullptr);
}

// What the child waits in; its result is reported.
struct waiting_call {
    const char *what;
    int (*call)();
    int expected;
};

const waiting_call calls[] = {
    {"a key read", [] { return con_read_key(); }, 27},
    {"the display's wait, mouse on",
     [] {
         mouse_init();
         mouse_show();
         return input_wait();
     },
     input_esc},
    {"typing in a box",
     [] {
         bool extended;
         return input_next(&extended);
     },
     input_esc},
    // A poll that empties the keyboard after the wait, as closing help does.
    {"a wait, then emptying the keyboard",
     [] {
         con_wait_input(false);
         int polls = 0;
         while (con_key_waiting())
             con_read_key(), ++polls;
         return polls;
     },
     0},
    // Far longer than the parent waits: it must end with the terminal.
    {"the message box's delay",
     [] {
         con_delay(10 * 60 * 1000);
         return 0;
     },
     0},
};

// The child's report: the call's result, a key waiting after it, why the
// console failed; for a child out of memory, whether the terminal's modes
// were given back.
struct report {
    int result = -1, waiting = -1, failure = -1, modes_back = -1;
};

class TerminalFailure : public ::testing::Test {
protected:
    // Runs call in a child on a fresh pty, taken as guest or owner, closes
    // the master once the child waits, and gives what the child reported
    // (*reported false when it reported nothing) and its wait status.
    int run(hang_up_action action, bool guest, bool end_hung_up, const waiting_call &c, report *got, bool *reported)
    {
        return run_child(action, guest, true, got, reported, [&c, end_hung_up] {
            report r;
            r.result = c.call();
            r.waiting = con_key_waiting();
            r.failure = static_cast<int>(con_failed());
            return std::make_pair(r, end_hung_up);
        });
    }

    // Runs body in a child on a fresh pty, taken as guest or owner; with
    // hang_up the master is closed once the child waits. body gives its
    // report and whether the child then ends with con_end_hung_up. Gives what
    // the child reported (*reported false when it reported nothing) and its
    // wait status.
    int run_child(hang_up_action action, bool guest, bool hang_up, report *got, bool *reported,
                  const std::function<std::pair<report, bool>()> &body)
    {
        *reported = false;
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return -1;
        }
        std::string slave_name = ptsname(master);
        int ready[2], results[2];
        if (pipe(ready) != 0 || pipe(results) != 0) {
            ADD_FAILURE() << "no pipe";
            return -1;
        }
        pid_t child = fork();
        if (child == 0) {
            close(master);
            close(ready[0]);
            close(results[0]);
            setsid();
            int slave = open(slave_name.c_str(), O_RDWR); // becomes the controlling terminal
            if (slave < 0 || dup2(slave, STDIN_FILENO) < 0)
                _exit(3);
            setenv("TERM", "xterm", 1);
            set_action(action);
            // A guest's host has a screen of its own, put back at the end.
            std::vector<term_host_cell> host_cells(80 * 25);
            if (guest && !guest_set_host(host_cells.data(), 80, 25, 1, 1, guest_cursor_hidden))
                _exit(4);
            bool terminal = guest ? con_take_guest() && con_is_terminal() : con_start();
            if (!terminal)
                _exit(4);
            if (write(ready[1], "r", 1) != 1)
                _exit(5);
            auto [r, end_hung_up] = body();
            if (write(results[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
                _exit(6);
            if (end_hung_up)
                con_end_hung_up();
            con_end();
            _exit(0);
        }
        close(ready[1]);
        close(results[1]);
        // The child's output is drained, so that its draws never block.
        auto drain_until = [&master](int fd, void *into, std::size_t size, int seconds) {
            for (int waited = 0; waited < seconds * 10;) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {master, POLLIN, 0}};
                int n = poll(fds, master >= 0 ? 2 : 1, 100);
                if (n == 0)
                    ++waited;
                if (master >= 0 && (fds[1].revents & POLLIN)) {
                    char sink[4096];
                    if (read(master, sink, sizeof sink) <= 0)
                        return false;
                }
                if (fds[0].revents & (POLLIN | POLLHUP))
                    return read(fd, into, size) == static_cast<ssize_t>(size);
            }
            return false;
        };
        char ready_byte;
        bool started = drain_until(ready[0], &ready_byte, 1, 20);
        EXPECT_TRUE(started) << "the child did not take the terminal";
        // Close the master once the child sleeps in its call (or is
        // already past it: the hang-up is then found on the next look).
        for (int i = 0; hang_up && started && i < 200 && state_of(child) != 'S'; ++i)
            usleep(10000);
        if (hang_up) {
            close(master);
            master = -1;
        }
        if (started)
            *reported = drain_until(results[0], got, sizeof *got, 30);
        if (!*reported && state_of(child) != 0)
            kill(child, SIGKILL); // it would spin for ever
        int status = 0;
        waitpid(child, &status, 0);
        if (master >= 0)
            close(master);
        close(ready[0]);
        close(results[0]);
        return status;
    }

    // The process state letter from /proc (R, S, ...), 0 when it is gone.
    static char state_of(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos || line.rfind(')') + 2 >= line.size())
            return 0;
        char state = line[line.rfind(')') + 2];
        return state == 'Z' ? 0 : state;
    }
};

TEST_F(TerminalFailure, EveryWaitEndsWithTheAnswersOfADeadDevice)
{
    for (hang_up_action action : {hang_up_action::ignore, hang_up_action::catch_it}) {
        for (bool guest : {false, true}) {
            for (const waiting_call &c : calls) {
                SCOPED_TRACE(std::string(c.what) + (guest ? ", as a guest" : ", as owner") +
                             (action == hang_up_action::ignore ? ", SIGHUP ignored" : ", SIGHUP caught"));
                report got;
                bool reported;
                int status = run(action, guest, false, c, &got, &reported);
                ASSERT_TRUE(reported) << "the call did not come back after the hang-up";
                EXPECT_EQ(got.result, c.expected);
                EXPECT_EQ(got.waiting, 0) << "no key waits on a dead terminal";
                EXPECT_EQ(got.failure, static_cast<int>(con_failure::hung_up));
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            }
        }
    }
}

// SIGHUP's own action ends the program (the terminal given back on the
// way); con_end_hung_up does the same for a program that ignores SIGHUP or
// catches it, once its call came back.
TEST_F(TerminalFailure, TheProgramEndsAsIfKilledBySighup)
{
    const struct {
        const char *what;
        hang_up_action action;
        bool end_hung_up;
        bool reports;
    } cases[] = {
        {"SIGHUP's default action", hang_up_action::by_default, false, false},
        {"SIGHUP ignored, then con_end_hung_up", hang_up_action::ignore, true, true},
        {"SIGHUP caught, then con_end_hung_up", hang_up_action::catch_it, true, true},
    };
    for (const auto &c : cases) {
        for (bool guest : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (guest ? ", as a guest" : ", as owner"));
            report got;
            bool reported;
            int status = run(c.action, guest, c.end_hung_up, calls[0], &got, &reported);
            EXPECT_EQ(reported, c.reports);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
        }
    }
}

// Out of memory while the terminal goes back (a guest's repaint of the
// host's cells, the owner's own state): no exception leaves con_end, the
// terminal's modes are given back, and con_failed says why.
TEST_F(TerminalFailure, TerminalGoesBackWithoutMemory)
{
    for (bool guest : {false, true}) {
        SCOPED_TRACE(guest ? "as a guest" : "as owner");
        report got;
        bool reported;
        int status = run_child(hang_up_action::ignore, guest, false, &got, &reported, [] {
            report r;
            con_write("help text");
            con_flush();
            allocations_fail = true;
            try {
                con_end();
                r.result = 0;
            } catch (...) {
                r.result = 1;
            }
            allocations_fail = false;
            r.failure = static_cast<int>(con_failed());
            termios modes;
            r.modes_back = tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
            return std::make_pair(r, false);
        });
        ASSERT_TRUE(reported);
        EXPECT_EQ(got.result, 0) << "an exception left con_end";
        EXPECT_EQ(got.modes_back, 1) << "the terminal is still in raw mode";
        EXPECT_EQ(got.failure, static_cast<int>(guest ? con_failure::no_memory : con_failure::none))
            << "the owner's terminal goes back before anything needs memory";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

} // namespace
