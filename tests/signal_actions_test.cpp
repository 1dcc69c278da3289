// The host's signal actions after a show: exactly as sigaction read them
// before (handler, flags, mask, restorer), whether the host left a signal at
// its default, ignored it or caught it. A child on a fresh pseudo-terminal
// takes the terminal as owner and as guest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/guest.h"

using namespace qs;

namespace {

void host_handler(int) {}

// 0 when every action came back as it was, else the first signal that did not.
int changed_action(const struct sigaction (&before)[65])
{
    for (int s = 1; s < 65; ++s) {
        struct sigaction now;
        std::memset(&now, 0, sizeof now);
        if (s == SIGKILL || s == SIGSTOP || sigaction(s, nullptr, &now) != 0)
            continue;
        const struct sigaction &was = before[s];
        bool same =
            now.sa_handler == was.sa_handler && now.sa_flags == was.sa_flags && now.sa_restorer == was.sa_restorer;
        // Only the kernel's signals are read into a mask; the rest of it is
        // whatever the struct held.
        for (int m = 1; m < 65; ++m)
            same = same && sigismember(&now.sa_mask, m) == sigismember(&was.sa_mask, m);
        if (!same)
            return s;
    }
    return 0;
}

// Runs a show's take and end in a child whose terminal is a fresh pty; the
// child's exit status is changed_action's answer (100 and up: no terminal).
int run_show(bool guest)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return 100;
    std::string slave_name = ptsname(master);
    pid_t child = fork();
    if (child == 0) {
        close(master);
        setsid();
        int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0 || dup2(slave, STDIN_FILENO) < 0)
            _exit(101);
        setenv("TERM", "xterm", 1);
        // Caught through glibc (its restorer added), ignored, and at their default.
        struct sigaction caught;
        std::memset(&caught, 0, sizeof caught);
        caught.sa_handler = host_handler;
        caught.sa_flags = SA_RESTART;
        sigemptyset(&caught.sa_mask);
        sigaddset(&caught.sa_mask, SIGUSR2);
        sigaction(SIGUSR1, &caught, nullptr);
        sigaction(SIGWINCH, &caught, nullptr);
        signal(SIGQUIT, SIG_IGN);
        struct sigaction before[65];
        std::memset(before, 0, sizeof before);
        for (int s = 1; s < 65; ++s)
            sigaction(s, nullptr, &before[s]);
        std::vector<term_host_cell> cells(80 * 25);
        if (guest && !guest_set_host(cells.data(), 80, 25, 1, 1, 0))
            _exit(102);
        if (!(guest ? con_take_guest() && con_is_terminal() : con_start()))
            _exit(103);
        con_flush();
        con_end();
        _exit(changed_action(before));
    }
    // The child's output is small: the pty keeps it without a reader.
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 104;
}

TEST(SignalActions, PutBackExactlyAsTheHostHadThem)
{
    for (bool guest : {false, true}) {
        SCOPED_TRACE(guest ? "as a guest" : "as owner");
        int changed = run_show(guest);
        ASSERT_LT(changed, 100) << "the child could not take a terminal";
        EXPECT_EQ(changed, 0) << "the action of signal " << changed << " changed";
    }
}

} // namespace
