// The guest backend: the host's cells and declared modes, and the start and
// end that take the tty without switching screens and give the host's cells
// back. Everything else is the terminal backend's.
#include "screen/guest.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "format/cp437.h"
#include "screen/console.h"
#include "screen/console_backend.h"
#include "screen/placement.h"
#include "screen/terminal.h"
#include "screen/terminal_internal.h"

namespace qs {

namespace {

struct guest_state {
    bool open = false;
    std::vector<term_host_cell> cells;
    int width = 0, height = 0;
    std::string enter, restore; // what takes and what gives back the host's modes
};

guest_state guest;

// ANSI colour order (red first) to PC order (blue first); it is its own inverse.
const int pc_color[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

static int nearest_pc_color(uint32_t rgb)
{
    int best = 0;
    long best_distance = -1;
    for (int c = 0; c < 16; ++c) {
        long distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            long d = static_cast<long>((rgb >> shift) & 255) - static_cast<long>((term_pc_rgb(c) >> shift) & 255);
            distance += d * d;
        }
        if (best_distance < 0 || distance < best_distance) {
            best = c;
            best_distance = distance;
        }
    }
    return best;
}

// The PC colour (0 to 15) nearest to a host colour; fallback for the default.
static int pc_color_of(uint8_t kind, uint32_t value, int fallback)
{
    if (kind == term_color_16 || (kind == term_color_256 && value < 16))
        return pc_color[value & 7] | (value & 8);
    if (kind == term_color_256 && value < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        uint32_t n = value - 16;
        return nearest_pc_color(static_cast<uint32_t>(level[n / 36] << 16 | level[n / 6 % 6] << 8 | level[n % 6]));
    }
    if (kind == term_color_256 && value < 256) {
        uint32_t grey = 8 + 10 * (value - 232);
        return nearest_pc_color(grey << 16 | grey << 8 | grey);
    }
    if (kind == term_color_rgb)
        return nearest_pc_color(value & 0xFFFFFF);
    return fallback;
}

void guest_stand_in(term_host_cell *cell)
{
    uint32_t u = cell->code_point;
    uint8_t character = '?';
    if (cell->width == 0 || u == ' ')
        character = ' ';
    else if (u > 0x20 && u < 0x7F)
        character = static_cast<uint8_t>(u);
    else if (int c = cp437_byte(u); c > 0)
        character = static_cast<uint8_t>(c);
    int foreground = pc_color_of(cell->foreground_kind, cell->foreground, 7);
    int background = pc_color_of(cell->background_kind, cell->background, 0);
    if ((cell->attributes & term_bold) && foreground < 8)
        foreground |= 8;
    if (cell->attributes & term_reverse)
        std::swap(foreground, background);
    cell->character = character;
    cell->attribute = static_cast<uint8_t>((background & 7) << 4 | foreground);
    if (cell->attribute == 7)
        cell->attribute = term_host_grey;
}

// The sequences that turn the host's declared modes off while help shows
// and back on afterwards. The cursor keys' mode is left as it is (the decoder
// reads both forms); the kitty protocol is pushed off and popped back.
static void prepare_modes(int cursor_column, int cursor_row, unsigned modes)
{
    static const struct {
        unsigned mode;
        const char *number;
    } private_modes[] = {{guest_mouse, "1000"},     {guest_mouse_drag, "1002"}, {guest_mouse_motion, "1003"},
                         {guest_mouse_sgr, "1006"}, {guest_app_cursor, "1"},    {guest_bracketed_paste, "2004"}};
    guest.enter.clear();
    guest.restore.clear();
    for (const auto &m : private_modes)
        if (modes & m.mode) {
            if (m.mode != guest_app_cursor)
                guest.enter += std::string("\x1b[?") + m.number + "l";
            guest.restore += std::string("\x1b[?") + m.number + "h";
        }
    if (modes & guest_kitty_keys) {
        guest.enter += "\x1b[>0u";
        guest.restore += "\x1b[<u";
    }
    if (cursor_column > 0 && cursor_row > 0) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", cursor_row, cursor_column);
        guest.restore += move;
    }
    if (modes & guest_cursor_hidden)
        guest.restore += "\x1b[?25l";
}

bool guest_set_host(const term_host_cell *cells, int width, int height, int cursor_column, int cursor_row,
                    unsigned modes)
{
    if (width < 0 || height < 0)
        width = height = 0;
    try {
        std::vector<term_host_cell> copy(cells, cells + static_cast<std::size_t>(width) * height);
        for (term_host_cell &cell : copy)
            guest_stand_in(&cell);
        guest.cells.swap(copy);
    } catch (const std::bad_alloc &) {
        return false;
    }
    guest.width = width;
    guest.height = height;
    prepare_modes(cursor_column, cursor_row, modes);
    return true;
}

void guest_load_screen(uint8_t *screen)
{
    // Each screen cell gets the host's cell at the terminal cell that shows
    // it, where the placement puts the screen.
    int dx, dy;
    place_origin(guest.width, guest.height, &dx, &dy);
    for (int row = 0; row < con_rows; ++row)
        for (int column = 0; column < con_columns; ++column) {
            term_host_cell blank;
            int host_row = row + dy, host_column = column + dx;
            const term_host_cell &cell = host_column < guest.width && host_row >= 0 && host_row < guest.height
                                             ? guest.cells[host_row * guest.width + host_column]
                                             : blank;
            int i = row * con_columns + column;
            screen[2 * i] = cell.character;
            screen[2 * i + 1] = cell.attribute;
        }
}

// ---- The backend's own start and end ----

static bool start(uint8_t *screen)
{
    if (!term_tty_take(guest.enter.c_str(), guest.restore.c_str()))
        return false;
    guest.open = true;
    // No cells are a blank screen, which the writer puts back all the same
    // (an empty vector has no data to point at).
    static const term_host_cell no_cells[1];
    term_writer_host(guest.cells.empty() ? no_cells : guest.cells.data(), guest.width, guest.height);
    guest_load_screen(screen);
    return true;
}

static void end()
{
    if (!guest.open)
        return;
    guest.open = false;
    int width, height;
    term_backend.size(&width, &height);
    std::string out;
    term_writer_host_restore(width, height, out);
    term_tty_write(out);
    bool resized = term_tty_resized();
    term_backend.end();
    // The host's own handler is back: it learns of the resize as if it had
    // just happened.
    if (resized)
        raise(SIGWINCH);
}

// The host's cells are not repainted (that takes memory); a host repaints
// its screen after help in any case, as the curses adapter does.
static void abandon()
{
    guest.open = false;
    term_tty_abandon();
}

static con_backend with_guest_start_and_end()
{
    con_backend backend = term_backend;
    backend.start = start;
    backend.end = end;
    backend.abandon = abandon;
    return backend;
}

const con_backend guest_backend = with_guest_start_and_end();

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void guest_reset()
{
    if (!guest.open)
        guest = guest_state();
}
#endif

} // namespace qs
