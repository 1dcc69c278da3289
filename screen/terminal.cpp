// The terminal backend's tty: raw mode on /dev/tty, waiting for input in
// poll(), the emulated mouse driver, and the restore on every way out (end,
// exit, fatal signals, suspend and resume).
#include "screen/terminal.h"
#include "screen/terminal_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "screen/console_backend.h"
#include "screen/placement.h"
#include "screen/term_caps.h"
#include "screen/term_decoder.h"
#include "screen/term_writer.h"

namespace qs {

namespace {

// A lone Esc is the Esc key once this long has passed without the rest of a
// sequence: terminals send a key's whole sequence in one write, so its bytes
// arrive together, while a person cannot type Esc and '[' this fast.
constexpr int esc_wait_ms = 40;
// The pointer hidden this long turns mouse reporting off, so the user can
// select text with the mouse while the program does not use it. Hiding it for
// a moment (while a window is drawn) keeps the reports coming.
constexpr int mouse_off_after_ms = 1000;
constexpr std::size_t most_queued_keys = 256;
constexpr std::size_t most_queued_mouse = 64;

struct mouse_state {
    int buttons = 0;
    int column = 41, row = 13; // a PC driver starts at the middle of the screen
};

struct terminal_state {
    bool open = false;
    term_caps caps;
    int width = con_columns, height = con_rows;
    // The terminal hung up, or a read or write failed for good: it serves
    // the program no more, and nothing waits on it or writes to it.
    bool hung_up = false;

    std::vector<uint8_t> pending; // bytes of a sequence not yet complete
    long long pending_since = 0;
    std::deque<uint8_t> keys;
    bool key_just_read = false; // a key was read since the last empty poll

    bool pointer_shown = false;
    long long pointer_hidden_at = 0;
    std::deque<mouse_state> mouse_changes; // button changes not yet read
    mouse_state mouse;                     // the latest state

    uint8_t screen[con_screen_bytes];
    bool have_screen = false;
    int cursor_column = 1, cursor_row = 1, cursor_shape = 0x0607;
    std::string out;
    bool tone = false;
};

terminal_state term;

// ---- What signal handlers touch: plain data, set before they are installed ----

const int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Signals that also end a program whose action is the default one (kill -USR1,
// a CPU or file size limit, a write to a closed pipe); a host program that
// handles one of them itself keeps its handler.
const int default_fatal_signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,   SIGXCPU,
                                     SIGXFSZ, SIGSYS,  SIGTRAP, SIGVTALRM, SIGPROF};
const int other_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

int tty_fd = -1;
int wake_pipe[2] = {-1, -1};
termios saved_modes, raw_modes;
char restore_bytes[320];
std::size_t restore_length = 0;
char enter_bytes[96];
std::size_t enter_length = 0;
const char mouse_on_bytes[] = "\x1b[?1000h\x1b[?1006h";
const char mouse_off_bytes[] = "\x1b[?1006l\x1b[?1000l";
const char cursor_style_reset[] = "\x1b[0 q";
volatile sig_atomic_t in_use = 0;        // between start and end
volatile sig_atomic_t taken = 0;         // the terminal is in our modes now
volatile sig_atomic_t mouse_on = 0;      // mouse reporting requested
volatile sig_atomic_t cursor_styled = 0; // a cursor style was sent
volatile sig_atomic_t redraw_wanted = 0;
volatile sig_atomic_t resize_wanted = 0;
volatile sig_atomic_t resized = 0; // a resize came since the terminal was taken
struct sigaction previous_actions[65];
bool installed[65];
// What the host asked to be sent when the program stops while the terminal is
// taken (after the modes are put back) and when it continues (before they are
// taken again): a curses host's way off and back onto its screen. Changed only
// while no terminal is taken.
char leave_bytes[256], resume_bytes[256];
std::size_t leave_length = 0, resume_length = 0;
volatile sig_atomic_t left = 0;   // leave_bytes were sent on a stop
bool cursor_hidden_after = false; // hide the cursor once the terminal is given back
bool tty_without_stdin = false;   // /dev/tty may be taken when standard input is no terminal
char alternate_stack[1 << 16];

} // namespace

// ---- Async-signal-safe restore and retake: write() and tcsetattr() only ----

static void write_raw(const char *bytes, std::size_t length)
{
    while (length > 0) {
        ssize_t n = write(tty_fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

static void restore_now()
{
    if (!taken)
        return;
    taken = 0;
    write_raw(restore_bytes, restore_length);
    if (cursor_styled)
        write_raw(cursor_style_reset, sizeof cursor_style_reset - 1);
    // TCSAFLUSH drops input not yet read (mouse reports in flight), so none of
    // it lands on the shell's command line.
    tcsetattr(tty_fd, TCSAFLUSH, &saved_modes);
}

static void take_now()
{
    tcsetattr(tty_fd, TCSADRAIN, &raw_modes);
    if (left) {
        left = 0;
        write_raw(resume_bytes, resume_length);
    }
    write_raw(enter_bytes, enter_length);
    if (mouse_on)
        write_raw(mouse_on_bytes, sizeof mouse_on_bytes - 1);
    taken = 1;
}

static void wake_up(char why)
{
    int saved_errno = errno;
    if (wake_pipe[1] >= 0) {
        ssize_t ignored = write(wake_pipe[1], &why, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

// True unless the program runs in the background of a shell's job control.
static bool in_foreground()
{
    pid_t group = tcgetpgrp(tty_fd);
    return group < 0 || group == getpgrp();
}

// True when a signal that ends the program waits to be delivered.
static bool ending()
{
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int s : fatal_signals)
        if (sigismember(&pending, s))
            return true;
    for (int s : default_fatal_signals)
        if (sigismember(&pending, s))
            return true;
    return false;
}

// Continued: the shell has had the terminal, so take it again and draw
// everything anew. Continued in the background (bg), the program stops as a
// background job that wants the terminal does, and fg continues it in the
// foreground. Continued only to be ended (kill %1 sends SIGTERM, then
// SIGCONT), it leaves the terminal to the shell: setting the modes from the
// background would stop it again, with the SIGTERM still waiting.
static void retake()
{
    if (ending())
        return;
    if (!in_foreground())
        raise(SIGTTOU);
    if (!in_foreground() || ending())
        return;
    take_now();
    redraw_wanted = 1;
    wake_up('c');
}

// glibc's sigaction on x86 sets SA_RESTORER (and its own restorer) on every
// action it installs, so an action put back through it reads back unlike the one that
// was read (SIG_DFL with SA_RESTORER). The kernel's own call puts back exactly
// what sigaction(s, NULL, &old) gave.
static void put_back_action(int signal_number, const struct sigaction &action)
{
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) && defined(SYS_rt_sigaction)
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        sigset_t mask; // the kernel reads its first 8 bytes
    } kernel_action;
    kernel_action.handler = action.sa_handler;
    kernel_action.flags = static_cast<unsigned int>(action.sa_flags);
    kernel_action.restorer = action.sa_restorer;
    kernel_action.mask = action.sa_mask;
    if (syscall(SYS_rt_sigaction, signal_number, &kernel_action, nullptr, 8) == 0)
        return;
#endif
    sigaction(signal_number, &action, nullptr);
}

// Restores the terminal, puts back the action that was there before (the
// default one, as a rule) and raises the signal again: it is delivered with
// that action when this handler returns, so Ctrl-C still ends the program
// with the status of SIGINT and a crash still dumps core (or reaches the
// sanitizer's handler).
static void on_fatal_signal(int signal_number)
{
    int saved_errno = errno;
    restore_now();
    put_back_action(signal_number, previous_actions[signal_number]);
    raise(signal_number);
    errno = saved_errno;
}

static void on_suspend(int)
{
    int saved_errno = errno;
    bool was_taken = taken;
    restore_now();
    if (was_taken && leave_length > 0) {
        write_raw(leave_bytes, leave_length);
        left = 1;
    }
    struct sigaction ours, stop_default;
    std::memset(&stop_default, 0, sizeof stop_default);
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    sigaction(SIGTSTP, &stop_default, &ours);
    sigset_t unblock, old_mask;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, &old_mask);
    raise(SIGTSTP); // stops here until SIGCONT
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (was_taken && in_use && !taken)
        retake();
    errno = saved_errno;
}

// Continued after our own suspend or a stop from outside.
static void on_continue(int)
{
    int saved_errno = errno;
    if (in_use)
        retake();
    errno = saved_errno;
}

static void on_resize(int)
{
    resize_wanted = 1;
    resized = 1;
    wake_up('w');
}

// ---- Signal set-up ----

static void install(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Keep the others out while one restores or retakes the terminal.
    for (int s : fatal_signals)
        sigaddset(&action.sa_mask, s);
    for (int s : default_fatal_signals)
        sigaddset(&action.sa_mask, s);
    for (int s : other_signals)
        sigaddset(&action.sa_mask, s);
    sigdelset(&action.sa_mask, signal_number);
    if (signal_number == SIGTSTP)
        sigdelset(&action.sa_mask, SIGCONT); // the retake on resume runs inside the suspend
    action.sa_flags = flags;
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) != 0)
        return;
    // A signal the program was started with ignored (nohup, a background
    // job) stays ignored.
    if (old.sa_handler == SIG_IGN && signal_number != SIGWINCH && signal_number != SIGCONT)
        return;
    previous_actions[signal_number] = old;
    if (sigaction(signal_number, &action, nullptr) == 0)
        installed[signal_number] = true;
}

static void install_handlers()
{
    // A crash from a stack overflow needs a stack of its own to restore on.
    stack_t old_stack;
    if (sigaltstack(nullptr, &old_stack) == 0 && (old_stack.ss_flags & SS_DISABLE)) {
        stack_t stack;
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        stack.ss_flags = 0;
        sigaltstack(&stack, nullptr);
    }
    for (int s : fatal_signals)
        install(s, on_fatal_signal, SA_ONSTACK);
    for (int s : default_fatal_signals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
            install(s, on_fatal_signal, SA_ONSTACK);
    }
    install(SIGTSTP, on_suspend, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
}

static void uninstall_handlers()
{
    for (int s = 0; s < 65; ++s)
        if (installed[s]) {
            put_back_action(s, previous_actions[s]);
            installed[s] = false;
        }
}

// ---- Main-flow helpers ----

static long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

static void append(char *buffer, std::size_t size, std::size_t *length, const char *text)
{
    std::size_t n = std::strlen(text);
    if (*length + n < size) {
        std::memcpy(buffer + *length, text, n);
        *length += n;
    }
}

// What puts the terminal back, worked out once so that a signal handler only
// has to write it. CAN first: it cancels any escape sequence that a signal
// cut in half. A guest (guest_restore set) switches no screen and clears
// nothing: it sends the host's modes instead.
static void prepare_sequences(const char *guest_enter, const char *guest_restore)
{
    restore_length = enter_length = 0;
    append(restore_bytes, sizeof restore_bytes, &restore_length, "\x18");
    if (term.caps.mouse)
        append(restore_bytes, sizeof restore_bytes, &restore_length, mouse_off_bytes);
    append(restore_bytes, sizeof restore_bytes, &restore_length, "\x1b[0m");
    if (!term.caps.utf8)
        append(restore_bytes, sizeof restore_bytes, &restore_length, "\x1b(B");
    append(restore_bytes, sizeof restore_bytes, &restore_length, "\x1b[?25h");
    if (guest_restore) {
        append(restore_bytes, sizeof restore_bytes, &restore_length, guest_restore);
        append(enter_bytes, sizeof enter_bytes, &enter_length, guest_enter);
        return;
    }
    // Without an alternate screen the terminal is left cleared, the cursor at
    // the top, rather than covered with the program's last screen.
    append(restore_bytes, sizeof restore_bytes, &restore_length,
           term.caps.alt_screen ? "\x1b[?1049l" : "\x1b[H\x1b[2J");
    if (term.caps.alt_screen)
        append(enter_bytes, sizeof enter_bytes, &enter_length, "\x1b[?1049h");
}

// Raw mode, flag by flag.
static termios make_raw(const termios &modes)
{
    termios raw = modes;
    raw.c_iflag &= ~(IXON       // Ctrl-S and Ctrl-Q are keys: output never freezes
                     | ICRNL    // Enter arrives as CR, not turned into LF
                     | INLCR    // LF is not turned into CR
                     | IGNCR    // CR is not dropped
                     | ISTRIP   // all 8 bits of every byte
                     | INPCK    // no parity checking
                     | BRKINT); // a break reads as a NUL byte, not as SIGINT
    // OPOST stays on: our own output never holds a line feed, and anything
    // else printed meanwhile (a sanitizer report) still starts its lines at
    // column 1.
    raw.c_cflag |= CS8;         // 8-bit characters
    raw.c_lflag &= ~(ECHO       // keys are not echoed
                     | ICANON   // bytes arrive one by one, not a line at a time
                     | IEXTEN); // Ctrl-V and Ctrl-O are keys, not line editing
    // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z send their signals, which end
    // or suspend the program through the handlers above.
    raw.c_cc[VMIN] = 1;  // read() returns as soon as one byte is there;
    raw.c_cc[VTIME] = 0; // we only read after poll() says there is one
    return raw;
}

static void write_out(const std::string &bytes)
{
    if (term.hung_up || bytes.empty())
        return;
    const char *p = bytes.data();
    std::size_t length = bytes.size();
    while (length > 0) {
        ssize_t n = write(tty_fd, p, length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) { // EIO after a hang-up
            term.hung_up = true;
            return;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
}

static void query_size()
{
    winsize size;
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        term.width = size.ws_col;
        term.height = size.ws_row;
    } else {
        term.width = con_columns;
        term.height = con_rows;
    }
}

static void draw_now()
{
    if (!term.have_screen || !taken || term.hung_up)
        return;
    term.out.clear();
    term_writer_draw(term.screen, con_glyph_plane(), term.cursor_column, term.cursor_row, term.cursor_shape, term.width,
                     term.height, term.out);
    write_out(term.out);
}

static void set_mouse_reporting(bool on)
{
    if (static_cast<bool>(mouse_on) == on)
        return;
    mouse_on = on;
    write_out(on ? mouse_on_bytes : mouse_off_bytes);
}

static void queue_mouse_change()
{
    if (term.mouse_changes.size() >= most_queued_mouse)
        term.mouse_changes.pop_front();
    term.mouse_changes.push_back(term.mouse);
}

static void queue_key(uint8_t code)
{
    if (term.keys.size() < most_queued_keys)
        term.keys.push_back(code);
}

static void apply(const term_input &input)
{
    switch (input.kind) {
    case term_input_key:
        queue_key(static_cast<uint8_t>(input.code));
        break;
    case term_input_extended:
        if (term.keys.size() + 2 <= most_queued_keys) {
            queue_key(0);
            queue_key(static_cast<uint8_t>(input.code));
        }
        break;
    case term_input_char:
        if (con_wants_chars() && term.keys.size() + 2 <= most_queued_keys) {
            queue_key(0);
            queue_key(con_char_scan);
            con_queue_char(static_cast<char32_t>(input.code));
        }
        break;
    case term_input_mouse: {
        // A click on the size notice, or beside the screen on a larger
        // terminal, means nothing; a release still counts, so that no button
        // stays held.
        int dx, dy;
        place_origin(term.width, term.height, &dx, &dy);
        int column = input.column - dx, row = input.row - dy;
        bool on_screen = column >= 1 && column <= con_columns && row >= 1 && row <= con_rows;
        if (input.action == term_mouse_press && (term.width < con_columns || term.height < con_min_rows || !on_screen))
            break;
        term.mouse.column = std::clamp(column, 1, con_columns);
        term.mouse.row = std::clamp(row, 1, con_rows);
        if (input.action == term_mouse_press)
            term.mouse.buttons |= input.button;
        else if (input.action == term_mouse_release)
            term.mouse.buttons &= ~input.button;
        // Each press and release is queued with its position, so that a
        // program polling the driver sees both even when they came together.
        if (input.action != term_mouse_motion)
            queue_mouse_change();
        break;
    }
    case term_input_ignored:
        break;
    }
}

static void decode_pending(bool complete)
{
    std::size_t at = 0;
    while (at < term.pending.size()) {
        term_input input;
        std::size_t used =
            term_decode(term.pending.data() + at, term.pending.size() - at, complete, term.caps.utf8, &input);
        if (used == 0)
            break;
        apply(input);
        at += used;
    }
    term.pending.erase(term.pending.begin(), term.pending.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads whatever the terminal has sent, without waiting.
static void read_input()
{
    if (term.hung_up)
        return;
    uint8_t buffer[512];
    for (;;) {
        pollfd p = {tty_fd, POLLIN, 0};
        int ready = poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // A hang-up may come with POLLIN too: what is left to read then is
        // nothing the user typed for us.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) || !(p.revents & POLLIN)) {
            term.hung_up = true;
            break;
        }
        ssize_t n = read(tty_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) { // 0 or EIO once the terminal hung up
            term.hung_up = true;
            break;
        }
        term.pending.insert(term.pending.end(), buffer, buffer + n);
        term.pending_since = now_ms();
        decode_pending(false);
    }
}

// Everything that may have happened meanwhile: a resize, a resume, input,
// an Esc whose wait is over, a pointer hidden long enough.
static void service()
{
    char drained[64];
    while (read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
    if (resize_wanted || redraw_wanted) {
        resize_wanted = 0;
        redraw_wanted = 0;
        query_size();
        term_writer_forget();
        draw_now();
    }
    read_input();
    if (!term.pending.empty() && now_ms() - term.pending_since >= esc_wait_ms)
        decode_pending(true);
    if (mouse_on && !term.pointer_shown && now_ms() - term.pointer_hidden_at >= mouse_off_after_ms)
        set_mouse_reporting(false);
}

// Blocks in poll() on the terminal, the wake-up pipe and the caller's
// wake descriptor (-1: none) for at most timeout_ms (-1: no limit), and less
// when an Esc or the mouse is due.
static void wait_for_input(int timeout_ms, int wake_descriptor = -1)
{
    long long now = now_ms();
    long long limit = timeout_ms < 0 ? -1 : now + timeout_ms;
    auto earlier = [&limit](long long when) {
        if (limit < 0 || when < limit)
            limit = when;
    };
    if (!term.pending.empty())
        earlier(term.pending_since + esc_wait_ms);
    if (mouse_on && !term.pointer_shown)
        earlier(term.pointer_hidden_at + mouse_off_after_ms);
    int wait = limit < 0 ? -1 : static_cast<int>(limit > now ? limit - now : 0);
    pollfd fds[3] = {{tty_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {wake_descriptor, POLLIN, 0}};
    nfds_t count = wake_descriptor >= 0 ? 3 : 2;
    // A terminal that hung up is always readable: wait on the others alone.
    if (term.hung_up)
        poll(fds + 1, count - 1, wait);
    else
        poll(fds, count, wait);
}

static void close_files()
{
    close(tty_fd);
    tty_fd = -1;
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
}

// ---- The backend (what each function must do: screen/console_backend.h) ----

static bool start(uint8_t *) { return term_tty_take(nullptr, nullptr); }

bool term_tty_take(const char *guest_enter, const char *guest_restore)
{
    if (term.open)
        return true;
    if (!tty_without_stdin && !isatty(STDIN_FILENO))
        return false;
    term_caps caps = term_caps_detect();
    if (!caps.usable)
        return false;
    // What may run out of memory comes before anything is taken.
    terminal_state fresh;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios modes;
    if (tcgetattr(fd, &modes) != 0 || pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    term = std::move(fresh);
    term.caps = caps;
    tty_fd = fd;
    saved_modes = modes;
    raw_modes = make_raw(modes);
    prepare_sequences(guest_enter, guest_restore);
    resized = 0;
    left = 0;
    mouse_on = 0;
    cursor_styled = 0;
    redraw_wanted = 0;
    resize_wanted = 0;
    in_use = 1;
    install_handlers();
    if (tcsetattr(fd, TCSADRAIN, &raw_modes) != 0) {
        in_use = 0;
        uninstall_handlers();
        close_files();
        return false;
    }
    write_raw(enter_bytes, enter_length);
    taken = 1;
    term_writer_start(caps);
    query_size();
    term.open = true;
    return true;
}

void term_tty_abandon()
{
    if (!term.open)
        return;
    term.open = false;
    sigset_t all, old_mask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_mask);
    bool was_taken = taken;
    restore_now();
    if (was_taken && cursor_hidden_after)
        write_raw("\x1b[?25l", 6);
    in_use = 0;
    mouse_on = 0;
    uninstall_handlers();
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    close_files();
}

static void abandon() { term_tty_abandon(); }

static void end()
{
    if (!term.open)
        return;
    term_tty_abandon();
    // The next start puts every field at its start value; the buffers are let
    // go now, in ways that need no memory.
    term.keys.clear();
    term.mouse_changes.clear();
    std::vector<uint8_t>().swap(term.pending);
    std::string().swap(term.out);
}

static bool failed() { return term.open && term.hung_up; }

// The next draw clears the terminal and sends every cell (a guest's host
// cells around the screen too).
static void repaint() { redraw_wanted = 1; }

void term_tty_write(const std::string &bytes)
{
    if (term.open && taken)
        write_out(bytes);
}

bool term_tty_resized() { return resized; }

static void size(int *columns, int *rows)
{
    if (term.open)
        query_size();
    *columns = term.width;
    *rows = term.height;
}

static void draw(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape)
{
    if (!term.open || term.hung_up)
        return;
    if (term.caps.cursor_style && !term_cursor_hidden(cursor_shape) && term_cursor_block(cursor_shape))
        cursor_styled = 1;
    bool same = term.have_screen && std::memcmp(term.screen, screen, con_screen_bytes) == 0 &&
                term.cursor_column == cursor_column && term.cursor_row == cursor_row &&
                term.cursor_shape == cursor_shape;
    if (resize_wanted || redraw_wanted) {
        resize_wanted = 0;
        redraw_wanted = 0;
        query_size();
        term_writer_forget();
        same = false;
    }
    if (same)
        return;
    std::memcpy(term.screen, screen, con_screen_bytes);
    term.have_screen = true;
    term.cursor_column = cursor_column;
    term.cursor_row = cursor_row;
    term.cursor_shape = cursor_shape;
    draw_now();
}

// A terminal that hung up has no key waiting and never will: polling loops
// end on it (read_key gives Esc), and nothing waits on it.
static bool key_waiting(int timeout_ms)
{
    if (!term.open)
        return false;
    service();
    if (term.hung_up)
        return false;
    if (!term.keys.empty())
        return true;
    // The poll that follows a key read answers at once: a caller that empties
    // the keyboard ("while a key is waiting, read it") acts on the key without
    // waiting; only polls that keep finding nothing wait and so idle.
    if (term.key_just_read) {
        term.key_just_read = false;
        return false;
    }
    long long deadline = now_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        wait_for_input(static_cast<int>(left));
        service();
        if (term.hung_up)
            return false;
        if (!term.keys.empty())
            return true;
    }
}

static int read_key()
{
    if (!term.open)
        return 27;
    for (;;) {
        service();
        // Keys queued before a hang-up are not for us any more either.
        if (term.hung_up)
            return 27;
        if (!term.keys.empty()) {
            int code = term.keys.front();
            term.keys.pop_front();
            term.key_just_read = true;
            return code;
        }
        wait_for_input(-1);
    }
}

static void wait_input(bool mouse, int wake_descriptor)
{
    if (!term.open)
        return;
    service();
    if (!term.keys.empty() || term.hung_up || (mouse && !term.mouse_changes.empty()))
        return;
    wait_for_input(-1, wake_descriptor);
    service();
}

static void delay(unsigned milliseconds)
{
    if (!term.open)
        return;
    long long deadline = now_ms() + milliseconds;
    for (;;) {
        service();
        long long left = deadline - now_ms();
        if (left <= 0 || term.hung_up)
            return;
        wait_for_input(static_cast<int>(left));
    }
}

static void bell()
{
    if (term.open)
        write_out("\a");
}

// A terminal has no tone of its own pitch: a tone sounds the bell once.
static void tone_on(unsigned)
{
    if (term.open && !term.tone)
        write_out("\a");
    term.tone = true;
}

static void tone_off() { term.tone = false; }

static int video_mode() { return term.open && term.caps.colors == 0 ? 7 : 3; }

static int mouse_reset()
{
    if (!term.open || !term.caps.mouse)
        return 0;
    term.mouse_changes.clear();
    term.mouse = mouse_state();
    term.pointer_shown = false;
    term.pointer_hidden_at = now_ms();
    set_mouse_reporting(true);
    return 3;
}

static void mouse_pointer(bool shown)
{
    if (!term.open || !term.caps.mouse)
        return;
    if (shown) {
        term.pointer_shown = true;
        set_mouse_reporting(true);
    } else if (term.pointer_shown) {
        term.pointer_shown = false;
        term.pointer_hidden_at = now_ms();
    }
}

static int mouse_read(uint16_t *x_pixels, uint16_t *y_pixels)
{
    mouse_state state = term.mouse;
    if (term.open) {
        service();
        state = term.mouse;
        if (!term.mouse_changes.empty()) {
            state = term.mouse_changes.front();
            term.mouse_changes.pop_front();
        }
        // No button stays held on a terminal that is gone.
        if (term.hung_up)
            state.buttons = 0;
    }
    // Far right or below in a large terminal: kept within 16 bits.
    *x_pixels = static_cast<uint16_t>((std::min(state.column, 8192) - 1) * 8);
    *y_pixels = static_cast<uint16_t>((std::min(state.row, 8192) - 1) * 8);
    return state.buttons;
}

void term_set_suspend(const char *leave, const char *resume)
{
    if (in_use)
        return;
    auto keep = [](const char *bytes, char *into, std::size_t size, std::size_t *length) {
        std::size_t n = bytes ? std::strlen(bytes) : 0;
        *length = n < size ? n : 0;
        std::memcpy(into, bytes ? bytes : "", *length);
    };
    keep(leave, leave_bytes, sizeof leave_bytes, &leave_length);
    keep(resume, resume_bytes, sizeof resume_bytes, &resume_length);
}

void term_set_cursor_after(bool hidden)
{
    if (!in_use)
        cursor_hidden_after = hidden;
}

void term_set_tty_without_stdin(bool allowed)
{
    if (!in_use)
        tty_without_stdin = allowed;
}

bool term_size_now(int *columns, int *rows)
{
    if (term.open) {
        size(columns, rows);
        return true;
    }
    if (!tty_without_stdin && !isatty(STDIN_FILENO))
        return false;
    int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    winsize got;
    bool known = ioctl(fd, TIOCGWINSZ, &got) == 0 && got.ws_col > 0 && got.ws_row > 0;
    close(fd);
    if (known) {
        *columns = got.ws_col;
        *rows = got.ws_row;
    }
    return known;
}

const con_backend term_backend = {.terminal = true, QS_CON_BACKEND_FUNCTIONS};

} // namespace qs
