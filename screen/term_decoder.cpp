// The key decoder: escape sequences of xterm, rxvt, tmux, screen and the Linux
// console to PC keys, and xterm mouse reports (SGR and the older encoding).
#include "screen/term_decoder.h"

#include "format/cp437.h"
#include "format/utf8.h"

namespace qs {

namespace {

constexpr uint8_t esc = 0x1B;

// PC scan codes of the keys with extended codes.
enum : int {
    scan_ctrl_at = 0x03,
    scan_shift_tab = 0x0F,
    scan_f1 = 0x3B,
    scan_home = 0x47,
    scan_up = 0x48,
    scan_pgup = 0x49,
    scan_left = 0x4B,
    scan_right = 0x4D,
    scan_end = 0x4F,
    scan_down = 0x50,
    scan_pgdn = 0x51,
    scan_insert = 0x52,
    scan_delete = 0x53,
    scan_shift_f1 = 0x54,
    scan_ctrl_f1 = 0x5E,
    scan_alt_f1 = 0x68,
};

// xterm's modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
enum : int { mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8 };

// The longest escape sequence we wait for; anything longer is dropped.
constexpr std::size_t longest_sequence = 48;
constexpr int most_parameters = 8;

struct sequence {
    std::size_t length = 0; // bytes taken
    bool finished = false;  // a final byte was found
    bool broken = false;    // a byte that cannot be part of it came first
    uint8_t marker = 0;     // '<', '=', '>' or '?' before the parameters
    int parameters[most_parameters] = {};
    int count = 0; // parameters given (an empty one counts)
    uint8_t final = 0;
};

} // namespace

static std::size_t take(term_input *input, term_input_kind kind, int code, std::size_t length)
{
    input->kind = kind;
    input->code = code;
    return length;
}

static std::size_t ignored(term_input *input, std::size_t length) { return take(input, term_input_ignored, 0, length); }

static std::size_t extended(term_input *input, int scan, std::size_t length)
{
    return take(input, term_input_extended, scan, length);
}

// F1 to F12 with modifiers, as a PC keyboard gives them (Alt before Ctrl
// before Shift when several are held).
static int function_key(int number, int modifiers)
{
    static const int f11_f12[4][2] = {{0x85, 0x86}, {0x87, 0x88}, {0x89, 0x8A}, {0x8B, 0x8C}};
    int variant = (modifiers & (mod_alt | mod_meta)) ? 3 : (modifiers & mod_ctrl) ? 2 : (modifiers & mod_shift) ? 1 : 0;
    if (number >= 11)
        return f11_f12[variant][number - 11];
    static const int first[4] = {scan_f1, scan_shift_f1, scan_ctrl_f1, scan_alt_f1};
    return first[variant] + number - 1;
}

static int modifiers_of(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// ESC [ or ESC O, then parameter bytes (digits, ';', a leading marker),
// intermediate bytes, and a final byte.
static sequence scan_sequence(const uint8_t *bytes, std::size_t length, bool allow_marker)
{
    sequence s;
    std::size_t i = 2;
    if (allow_marker && i < length && bytes[i] >= '<' && bytes[i] <= '?')
        s.marker = bytes[i++];
    int current = -1; // the parameter being read, -1 between parameters
    for (; i < length && i < longest_sequence; ++i) {
        uint8_t b = bytes[i];
        if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
            if (current < 0) {
                current = s.count++;
                if (current < most_parameters)
                    s.parameters[current] = 0;
            }
            if (b == ';' || b == ':')
                current = -1;
            else if (current < most_parameters && s.parameters[current] < 100000)
                s.parameters[current] = s.parameters[current] * 10 + (b - '0');
        } else if (b >= 0x20 && b <= 0x2F) {
            current = -1; // an intermediate byte
        } else if (b >= 0x40 && b <= 0x7E) {
            s.final = b;
            s.finished = true;
            s.length = i + 1;
            break;
        } else {
            s.broken = true; // a control byte or a parameter byte out of place
            s.length = i;
            break;
        }
    }
    if (!s.finished && !s.broken) {
        s.length = i;
        s.broken = i >= longest_sequence;
    }
    if (s.count > most_parameters)
        s.count = most_parameters;
    return s;
}

static int parameter(const sequence &s, int index, int missing)
{
    return index < s.count && s.parameters[index] != 0 ? s.parameters[index] : missing;
}

// One mouse report: cb is xterm's button byte (without the 32 of the older
// encoding), released is SGR's final 'm'.
static std::size_t mouse_report(term_input *input, int cb, int column, int row, bool sgr, bool released,
                                std::size_t length)
{
    if (column < 1 || row < 1 || (cb & 128))
        return ignored(input, length);
    int low = cb & 3;
    if (cb & 64) {
        // The wheel turns pages; wheel reports have no release.
        if (released || low > 1)
            return ignored(input, length);
        return extended(input, low == 0 ? scan_pgup : scan_pgdn, length);
    }
    input->kind = term_input_mouse;
    input->column = column > 10000 ? 10000 : column;
    input->row = row > 10000 ? 10000 : row;
    static const int button_bit[3] = {1, 4, 2}; // xterm: left, middle, right
    if (cb & 32) {
        input->action = term_mouse_motion;
        input->button = 0;
    } else if (sgr) {
        if (low == 3)
            return ignored(input, length);
        input->action = released ? term_mouse_release : term_mouse_press;
        input->button = button_bit[low];
    } else if (low == 3) {
        // The older encoding does not say which button went up.
        input->action = term_mouse_release;
        input->button = 7;
    } else {
        input->action = term_mouse_press;
        input->button = button_bit[low];
    }
    return length;
}

static std::size_t tilde_key(term_input *input, int number, int modifiers, std::size_t length)
{
    switch (number) {
    case 1:
    case 7:
        return extended(input, scan_home, length);
    case 2:
        return extended(input, scan_insert, length);
    case 3:
        return extended(input, scan_delete, length);
    case 4:
    case 8:
        return extended(input, scan_end, length);
    case 5:
        return extended(input, scan_pgup, length);
    case 6:
        return extended(input, scan_pgdn, length);
    default:
        break;
    }
    // The Linux console and rxvt send Shift-F3 as F13, ESC [ 25 ~ (their
    // Shift-F1 and Shift-F2 are F11 and F12, which stay F11 and F12).
    if (number == 25)
        return extended(input, function_key(3, mod_shift), length);
    static const int function_number[] = {0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
    if (number >= 11 && number <= 24 && function_number[number - 10])
        return extended(input, function_key(function_number[number - 10], modifiers), length);
    return ignored(input, length);
}

// Keys named by a final letter: the cursor keys, Home, End, F1 to F4.
// Modifiers on the cursor keys are dropped: Shift-Up moves like Up.
static std::size_t letter_key(term_input *input, uint8_t final, int modifiers, std::size_t length)
{
    switch (final) {
    case 'A':
        return extended(input, scan_up, length);
    case 'B':
        return extended(input, scan_down, length);
    case 'C':
        return extended(input, scan_right, length);
    case 'D':
        return extended(input, scan_left, length);
    case 'H':
        return extended(input, scan_home, length);
    case 'F':
        return extended(input, scan_end, length);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return extended(input, function_key(final - 'P' + 1, modifiers), length);
    default:
        return ignored(input, length);
    }
}

// The kitty keyboard protocol: ESC [ code ; modifiers u. Esc, Enter, Tab and
// Backspace arrive so once a host has asked for it, and every key when it
// asked for all of them.
static std::size_t kitty_key(term_input *input, int code, int modifiers, std::size_t length)
{
    if (code == 27 || code == 13 || code == 9)
        return take(input, term_input_key, code, length);
    if (code == 127)
        return take(input, term_input_key, 8, length);
    if ((modifiers & mod_ctrl) && ((code >= 'a' && code <= 'z') || code == '@'))
        return take(input, term_input_key, code & 0x1F, length);
    if (code >= 32 && code < 127 && !(modifiers & (mod_ctrl | mod_alt | mod_meta)))
        return take(input, term_input_key, code, length);
    return ignored(input, length);
}

static std::size_t decode_csi(const uint8_t *bytes, std::size_t length, bool complete, term_input *input)
{
    if (length < 3)
        return complete ? ignored(input, length) : 0;
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (bytes[2] == '[') {
        if (length < 4)
            return complete ? ignored(input, length) : 0;
        if (bytes[3] >= 'A' && bytes[3] <= 'E')
            return extended(input, function_key(bytes[3] - 'A' + 1, 0), 4);
        return ignored(input, bytes[3] >= 0x40 && bytes[3] <= 0x7E ? 4 : 3);
    }
    // The older mouse encoding: ESC [ M and three bytes, each 32 more than
    // the button byte, the column and the row.
    if (bytes[2] == 'M') {
        if (length < 6)
            return complete ? ignored(input, length) : 0;
        return mouse_report(input, bytes[3] - 32, bytes[4] - 32, bytes[5] - 32, false, false, 6);
    }
    sequence s = scan_sequence(bytes, length, true);
    if (!s.finished && !s.broken)
        return complete ? ignored(input, s.length) : 0;
    if (s.broken)
        return ignored(input, s.length);
    if (s.marker == '<') {
        if ((s.final == 'M' || s.final == 'm') && s.count == 3)
            return mouse_report(input, s.parameters[0], s.parameters[1], s.parameters[2], true, s.final == 'm',
                                s.length);
        return ignored(input, s.length);
    }
    if (s.marker)
        return ignored(input, s.length);
    switch (s.final) {
    case '~':
        return tilde_key(input, parameter(s, 0, 0), modifiers_of(parameter(s, 1, 1)), s.length);
    // rxvt: the same numbers with '$' for Shift, '^' for Ctrl, '@' for both.
    case '$':
        return tilde_key(input, parameter(s, 0, 0), mod_shift, s.length);
    case '^':
        return tilde_key(input, parameter(s, 0, 0), mod_ctrl, s.length);
    case '@':
        return tilde_key(input, parameter(s, 0, 0), mod_ctrl | mod_shift, s.length);
    case 'Z':
        return extended(input, scan_shift_tab, s.length);
    case 'u':
        return kitty_key(input, parameter(s, 0, 0), modifiers_of(parameter(s, 1, 1)), s.length);
    default:
        if (parameter(s, 0, 1) != 1)
            return ignored(input, s.length);
        return letter_key(input, s.final, modifiers_of(parameter(s, 1, 1)), s.length);
    }
}

// ESC O and a letter; some terminals put a modifier in between (ESC O 3 P).
static std::size_t decode_ss3(const uint8_t *bytes, std::size_t length, bool complete, term_input *input)
{
    sequence s = scan_sequence(bytes, length, false);
    if (!s.finished && !s.broken)
        return complete ? ignored(input, s.length) : 0;
    if (s.broken)
        return ignored(input, s.length);
    int modifiers = s.count ? modifiers_of(s.parameters[s.count - 1]) : 0;
    if (s.final == 'M')
        return take(input, term_input_key, 13, s.length); // keypad Enter
    // The keypad in application mode sends ESC O p to ESC O y for 0 to 9.
    if (s.final >= 'j' && s.final <= 'y') {
        static const char keypad[] = "*+,-./0123456789";
        return take(input, term_input_key, keypad[s.final - 'j'], s.length);
    }
    return letter_key(input, s.final, modifiers, s.length);
}

// Alt and a letter or digit, as a PC keyboard gives them: 0 and the key's
// scan code.
static int alt_scan(uint8_t c)
{
    static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (c >= 'A' && c <= 'Z')
        c = static_cast<uint8_t>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z')
        for (int i = 0; i < static_cast<int>(sizeof rows) - 1; ++i)
            if (rows[i] == c)
                return 0x10 + i;
    if (c >= '1' && c <= '9')
        return 0x78 + c - '1';
    if (c == '0')
        return 0x81;
    return 0;
}

static std::size_t decode_escape(const uint8_t *bytes, std::size_t length, bool complete, bool utf8, term_input *input)
{
    if (length == 1)
        return complete ? take(input, term_input_key, 27, 1) : 0;
    uint8_t next = bytes[1];
    if (next == '[')
        return decode_csi(bytes, length, complete, input);
    if (next == 'O')
        return decode_ss3(bytes, length, complete, input);
    if (next == esc) {
        // Terminals whose Alt sends Esc put one before the key's own
        // sequence: ESC ESC O P, ESC ESC [ 11 ~, ESC ESC [ [ A are Alt-F1.
        if (length == 2)
            return complete ? take(input, term_input_key, 27, 1) : 0;
        if (bytes[2] != '[' && bytes[2] != 'O')
            return take(input, term_input_key, 27, 1);
        // A mouse report never has an Alt Esc before it (its button byte
        // holds the modifiers): the Esc is a key of its own, typed just
        // before a click or a turn of the wheel.
        if (bytes[2] == '[' && length > 3 && (bytes[3] == '<' || bytes[3] == 'M'))
            return take(input, term_input_key, 27, 1);
        term_input inner;
        std::size_t used = decode_escape(bytes + 1, length - 1, complete, utf8, &inner);
        if (used == 0)
            return 0;
        *input = inner;
        if (inner.kind == term_input_extended) {
            for (int number = 1; number <= 12; ++number)
                if (inner.code == function_key(number, 0))
                    input->code = function_key(number, mod_alt);
        }
        return 1 + used;
    }
    int scan = alt_scan(next);
    if (scan)
        return extended(input, scan, 2);
    return take(input, term_input_key, 27, 1);
}

// A UTF-8 character typed in a UTF-8 terminal: its code page 437 byte when
// there is one, else nothing. A cut character waits for its other bytes
// unless the input is complete; a byte that cannot continue it is decoded
// anew. Overlong forms are looked up as the value they spell.
static std::size_t decode_utf8(const uint8_t *bytes, std::size_t length, bool complete, term_input *input)
{
    utf8_step step = utf8_decode(bytes, length);
    switch (step.status) {
    case utf8_status::incomplete:
        return complete ? ignored(input, step.length) : 0;
    case utf8_status::invalid:
        return ignored(input, step.length);
    case utf8_status::complete:
    case utf8_status::bad_value:
        break;
    }
    int c = cp437_byte(step.code_point);
    if (c >= 128)
        return take(input, term_input_key, c, step.length);
    // A C1 control or a surrogate is nothing typed.
    if (step.status == utf8_status::complete && step.code_point >= 0xA0)
        return take(input, term_input_char, static_cast<int>(step.code_point), step.length);
    return ignored(input, step.length);
}

size_t term_decode(const uint8_t *bytes, size_t length, bool complete, bool utf8, term_input *input)
{
    *input = term_input();
    if (length == 0)
        return 0;
    uint8_t b = bytes[0];
    switch (b) {
    case esc:
        return decode_escape(bytes, length, complete, utf8, input);
    case '\r':
    case '\n':
        return take(input, term_input_key, 13, 1);
    case 0x7F:
    case 0x08:
        return take(input, term_input_key, 8, 1);
    case 0:
        return extended(input, scan_ctrl_at, 1); // Ctrl-@: a PC gives 0, 3
    default:
        break;
    }
    if (b >= 0x80 && utf8)
        return decode_utf8(bytes, length, complete, input);
    return take(input, term_input_key, b, 1);
}

} // namespace qs
