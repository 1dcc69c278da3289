// The terminal backend's pure parts: the key and mouse decoder (byte strings
// fed whole and one byte at a time), the writer (the bytes it sends), and the
// capabilities read from the environment and terminfo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/placement.h"
#include "screen/term_caps.h"
#include "screen/term_decoder.h"
#include "screen/term_writer.h"

using namespace qs;

namespace {

// ---- Decoder ----

// One decoded input as text: "k13" an ASCII key, "x48" an extended scan code
// (hex), "u+0416" a character code page 437 lacks, "press 1 @10,5",
// "release 7 @3,4", "motion @11,5". Ignored bytes
// leave nothing.
std::string describe(const term_input &input)
{
    // Each kind of input gets a distinct text form, so one string comparison checks the kind, the
    // code and the mouse cell together.
    char text[64];
    switch (input.kind) {
    case term_input_key:
        std::snprintf(text, sizeof text, "k%d", input.code);
        return text;
    case term_input_extended:
        std::snprintf(text, sizeof text, "x%02x", input.code);
        return text;
    case term_input_char:
        std::snprintf(text, sizeof text, "u+%04x", input.code);
        return text;
    case term_input_mouse:
        // A motion leaves the button out of its text, so the drag cases check only the cell.
        if (input.action == term_mouse_motion)
            std::snprintf(text, sizeof text, "motion @%d,%d", input.column, input.row);
        else
            std::snprintf(text, sizeof text, "%s %d @%d,%d", input.action == term_mouse_press ? "press" : "release",
                          input.button, input.column, input.row);
        return text;
    case term_input_ignored:
        break;
    }
    // The empty string is the mark drain() uses to leave an ignored input out of the event list.
    return "";
}

// Decodes what is buffered the way the tty does: as far as it can while more
// may come, and everything once the wait is over (complete).
void drain(std::string &buffer, bool complete, bool utf8, std::vector<std::string> &events)
{
    // Counts the bytes taken so far; they are erased in one go after the loop, so the pointer
    // handed to the decoder stays valid throughout.
    std::size_t at = 0;
    while (at < buffer.size()) {
        term_input input;
        std::size_t used = term_decode(reinterpret_cast<const uint8_t *>(buffer.data()) + at, buffer.size() - at,
                                       complete, utf8, &input);
        // Zero means the decoder wants more bytes. The loop must stop here, since asking again
        // with the same bytes would never end. Once complete is set there is nothing left to wait
        // for, so zero is then a test failure.
        if (used == 0) {
            EXPECT_FALSE(complete) << "complete input must always be taken";
            break;
        }
        // Taking more than was offered would carry at past the end of the buffer.
        EXPECT_LE(used, buffer.size() - at);
        std::string event = describe(input);
        // An ignored input still uses up its bytes; it only adds no event.
        if (!event.empty())
            events.push_back(event);
        at += used;
    }
    // The tail that was not taken stays in the caller's buffer, where decode_bytewise() adds the
    // next byte to it.
    buffer.erase(0, at);
}

// No events at all give an empty string, which is what the table expects for input that is
// dropped.
std::string join(const std::vector<std::string> &events)
{
    std::string text;
    for (const std::string &e : events)
        text += (text.empty() ? "" : ", ") + e;
    return text;
}

// Drains twice: first as if more bytes might follow, then with the wait over. For a lone Esc the
// first pass takes nothing and the second yields k27. The buffer must be empty afterwards, so no
// input can get stuck.
std::string decode_whole(const std::string &bytes, bool utf8)
{
    std::vector<std::string> events;
    std::string buffer = bytes;
    drain(buffer, false, utf8, events);
    drain(buffer, true, utf8, events);
    EXPECT_TRUE(buffer.empty());
    return join(events);
}

// Offers the decoder each prefix of the input in turn. For the bytes Esc [ A the first two rounds
// take nothing and the third yields x48. The last drain flushes what was still waiting, such as a
// lone Esc or a cut-off sequence.
std::string decode_bytewise(const std::string &bytes, bool utf8)
{
    std::vector<std::string> events;
    std::string buffer;
    for (char c : bytes) {
        buffer += c;
        drain(buffer, false, utf8, events);
    }
    drain(buffer, true, utf8, events);
    return join(events);
}

// Builds a mouse report of the older encoding, in which the button code and both coordinates are
// sent as one byte each, 32 higher. Column 10 and row 5 become 42 and 37, the characters * and %.
// Column 223 becomes 255, the most a byte can hold.
std::string x10(int cb, int column, int row)
{
    return std::string("\x1b[M") + static_cast<char>(32 + cb) + static_cast<char>(32 + column) +
           static_cast<char>(32 + row);
}

// The input is a std::string because one case holds a zero byte, which would end a plain C string.
// The utf8 flag defaults to true, so only a case for another kind of terminal has to name it.
struct decoder_case {
    const char *what;
    std::string bytes;
    const char *expected;
    bool utf8 = true;
};

// Buttons are expected as 1 for left, 2 for right and 4 for middle, though the reports number them
// 0, 2 and 1. An X10 release does not say which button went up, hence release 7, all three bits.
// Some literals are split in two because a hex escape runs on through any hex digit after it: an
// Esc byte followed directly by the digit 1 would otherwise be read as one longer escape.
const std::vector<decoder_case> decoder_cases = {
    // Cursor keys in both forms, paging, Home and End.
    {"up, CSI form", "\x1b[A", "x48"},
    {"up, SS3 form", "\x1bOA", "x48"},
    {"down left right", "\x1b[B\x1bOD\x1b[C", "x50, x4b, x4d"},
    {"modified arrow moves like the plain one", "\x1b[1;5A\x1b[1;2D", "x48, x4b"},
    {"PgUp PgDn", "\x1b[5~\x1b[6~", "x49, x51"},
    {"Home in four forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", "x47, x47, x47, x47"},
    {"End in four forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", "x4f, x4f, x4f, x4f"},
    {"Insert Delete", "\x1b[2~\x1b[3~", "x52, x53"},
    {"shift-tab", "\x1b[Z", "x0f"},
    // Enter, Backspace, Esc and control keys.
    {"Enter as CR and as LF", "\r\n", "k13, k13"},
    {"Backspace as DEL and as BS", "\x7f\x08", "k8, k8"},
    {"Esc alone", "\x1b", "k27"},
    {"two Esc keys", "\x1b\x1b", "k27, k27"},
    {"Esc before a plain control key", "\x1b\r", "k27, k13"},
    // No terminal puts an Alt Esc before a mouse report: an Esc just before
    // a click or a turn of the wheel is the Esc key.
    {"Esc before an SGR click", "\x1b\x1b[<0;10;5M", "k27, press 1 @10,5"},
    {"Esc before an SGR wheel turn", "\x1b\x1b[<65;1;1M", "k27, x51"},
    {"Esc before an X10 click", "\x1b" + x10(0, 10, 5), "k27, press 1 @10,5"},
    {"Ctrl-S and Ctrl-Q are keys", "\x13\x11", "k19, k17"},
    {"Ctrl-A", "\x01", "k1"},
    {"Ctrl-@ is 0, 3 as on a PC", std::string(1, '\0'), "x03"},
    {"text around a key", "a\x1b[Ab", "k97, x48, k98"},
    {"Alt and a letter",
     "\x1bx\x1bQ\x1b"
     "1",
     "x2d, x10, x78"},
    // Alt-F1 in every form.
    {"Alt-F1 xterm", "\x1b[1;3P", "x68"},
    {"Alt-F1 old xterm SS3 with modifier", "\x1bO3P", "x68"},
    {"Alt-F1 vt220 style", "\x1b[11;3~", "x68"},
    {"Alt-F1 Esc prefix SS3", "\x1b\x1bOP", "x68"},
    {"Alt-F1 Esc prefix vt220", "\x1b\x1b[11~", "x68"},
    {"Alt-F1 Esc prefix Linux console", "\x1b\x1b[[A", "x68"},
    {"Alt-F1 with Shift too", "\x1b[1;4P", "x68"},
    {"Alt-F2", "\x1b[1;3Q", "x69"},
    // Other function keys.
    {"F1 forms", "\x1bOP\x1b[11~\x1b[[A\x1b[P", "x3b, x3b, x3b, x3b"},
    {"F5 F10 F11 F12", "\x1b[15~\x1b[21~\x1b[23~\x1b[24~", "x3f, x44, x85, x86"},
    {"Linux console F5", "\x1b[[E", "x3f"},
    {"Shift-F1 Ctrl-F1", "\x1b[1;2P\x1b[1;5P", "x54, x5e"},
    {"F3 forms", "\x1bOR\x1b[13~\x1b[[C\x1b[R", "x3d, x3d, x3d, x3d"},
    {"Shift-F3: xterm, vt220 with modifier, F13", "\x1b[1;2R\x1b[13;2~\x1b[25~", "x56, x56, x56"},
    {"Alt-F12", "\x1b[24;3~", "x8c"},
    {"rxvt Ctrl-F1", "\x1b[11^", "x5e"},
    {"keypad Enter", "\x1bOM", "k13"},
    {"kitty protocol: Esc, Enter, Tab, Backspace", "\x1b[27u\x1b[13u\x1b[9u\x1b[127u", "k27, k13, k9, k8"},
    {"kitty protocol: letters, Ctrl-A, Alt-x ignored", "\x1b[97u\x1b[97;5u\x1b[120;3u", "k97, k1"},
    {"cursor keys in application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", "x48, x50, x4d, x4b"},
    // Mouse, SGR reports.
    {"SGR left press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", "press 1 @10,5, release 1 @10,5"},
    {"SGR right", "\x1b[<2;3;4M\x1b[<2;3;4m", "press 2 @3,4, release 2 @3,4"},
    {"SGR middle", "\x1b[<1;80;25M", "press 4 @80,25"},
    {"SGR drag", "\x1b[<32;11;5M", "motion @11,5"},
    {"SGR with modifiers", "\x1b[<16;2;2M", "press 1 @2,2"},
    {"SGR beyond 223 columns", "\x1b[<0;300;2M", "press 1 @300,2"},
    {"SGR wheel turns pages", "\x1b[<64;1;1M\x1b[<65;1;1M", "x49, x51"},
    {"SGR wheel left and right ignored", "\x1b[<66;1;1M\x1b[<67;1;1M", ""},
    {"SGR with a missing field ignored", "\x1b[<0;10M", ""},
    // Mouse, the older encoding.
    {"X10 left press and release", x10(0, 10, 5) + x10(3, 10, 5), "press 1 @10,5, release 7 @10,5"},
    {"X10 right and middle", x10(2, 1, 1) + x10(1, 80, 25), "press 2 @1,1, press 4 @80,25"},
    {"X10 wheel", x10(64, 5, 5) + x10(65, 5, 5), "x49, x51"},
    {"X10 drag", x10(32, 7, 8), "motion @7,8"},
    {"X10 coordinate out of range ignored", std::string("\x1b[M ") + '\x10' + '!', ""},
    {"X10 at the top of its range", x10(0, 223, 223), "press 1 @223,223"},
    // What is not ours.
    {"unknown CSI dropped", "\x1b[200~x", "k120"},
    {"device report dropped", "\x1b[?1;2c", ""},
    {"focus report dropped", "\x1b[I\x1b[O", ""},
    {"cut-off sequence then a key", "\x1b[1\x1b[A", "x48"},
    {"unfinished sequence at the end dropped", "\x1b[1;3", ""},
    {"Linux console form with a wrong letter", "\x1b[[Z", ""},
    // Typed characters in a UTF-8 terminal arrive as code page 437 bytes.
    {"e acute", "\xc3\xa9", "k130"},
    {"box drawing", "\xe2\x95\x94", "k201"},
    // Others as characters (the terminal drops them unless asked).
    {"not in code page 437", "\xe2\x82\xac", "u+20ac"},
    {"Cyrillic then a key", "\xd0\x96q", "u+0416, k113"},
    {"C1 control", "\xc2\x9b", ""},
    {"stray continuation byte",
     "\xa9"
     "a",
     "k97"},
    {"cut-off UTF-8", "\xe2\x95", ""},
    {"8-bit byte in a non-UTF-8 terminal", "\xe9", "k233", false},
};

TEST(KeyDecoder, DecodesWholeAndOneByteAtATime)
{
    // Both ways of feeding must give the same events, because a terminal's bytes may arrive split
    // at any point.
    for (const decoder_case &c : decoder_cases) {
        EXPECT_EQ(decode_whole(c.bytes, c.utf8), c.expected) << c.what << " (whole)";
        EXPECT_EQ(decode_bytewise(c.bytes, c.utf8), c.expected) << c.what << " (byte by byte)";
    }
}

// A lone Esc must wait for the rest of a possible sequence: until the wait is
// over the decoder takes nothing.
TEST(KeyDecoder, WaitsOnPrefixesUntilComplete)
{
    // Each entry stops inside a form that the decoder knows: a CSI or SS3 sequence, an SGR or X10
    // mouse report, a Linux console key or a UTF-8 character. None holds a zero byte, so strlen
    // gives the full length.
    for (const char *prefix :
         {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b\x1b", "\x1b\x1bO", "\x1b[<0;1", "\x1b[M!", "\x1b[[", "\xe2\x95"}) {
        term_input input;
        EXPECT_EQ(term_decode(reinterpret_cast<const uint8_t *>(prefix), std::strlen(prefix), false, true, &input), 0u)
            << "prefix of length " << std::strlen(prefix);
    }
    // A sequence that never ends does not hold input back for ever.
    std::string endless = "\x1b[" + std::string(100, '1');
    // The 102 bytes hold no final letter. Even with more input possibly to come, the decoder must
    // take some of them and report them as ignored, or a garbled sequence would block all later
    // keys.
    term_input input;
    EXPECT_GT(term_decode(reinterpret_cast<const uint8_t *>(endless.data()), endless.size(), false, true, &input), 0u);
    EXPECT_EQ(input.kind, term_input_ignored);
    const uint8_t esc[] = {0x1b};
    // The same single byte that was held back above becomes the Esc key once complete is true.
    EXPECT_EQ(term_decode(esc, 1, true, true, &input), 1u);
    EXPECT_EQ(input.kind, term_input_key);
    EXPECT_EQ(input.code, 27);
}

// ---- Writer ----

term_caps caps_for(bool utf8, int colors)
{
    // Only the two fields that most writer tests vary are set here; a test that needs another,
    // such as cursor_style, sets it on the result.
    term_caps caps;
    caps.utf8 = utf8;
    caps.colors = colors;
    return caps;
}

// A cursor shape has its first line in the high byte and its last line in the low byte. With this
// default a draw sends no cursor move of its own, so the expected strings hold only what the
// changed cells need.
constexpr int hidden_cursor = 0x2000;

// An 80 x 25 text screen in the PC layout: 2000 cells row by row, each a character byte followed
// by its attribute byte, 4000 bytes in all. In the attribute the low four bits are the foreground,
// the next three the background and the top bit blink.
struct screen_fixture {
    uint8_t cells[4000];
    screen_fixture(int attribute = 7)
    {
        for (int i = 0; i < 2000; ++i) {
            cells[2 * i] = ' ';
            cells[2 * i + 1] = static_cast<uint8_t>(attribute);
        }
    }
    // Columns run from 1 to 80 and rows from 1 to 25, as in the terminal's own moves. Column 10 of
    // row 5 is cell 4 * 80 + 9 = 329, so its character is at byte 658 and its attribute at 659.
    void put(int column, int row, uint8_t character, uint8_t attribute)
    {
        cells[2 * ((row - 1) * 80 + column - 1)] = character;
        cells[2 * ((row - 1) * 80 + column - 1) + 1] = attribute;
    }
    // Returns the bytes of this one draw. The writer remembers what the terminal shows, so the
    // result depends on the draws before it as well as on the cells.
    std::string draw(int cursor_shape = hidden_cursor, int column = 1, int row = 1, int width = 80, int height = 25)
    {
        std::string out;
        term_writer_draw(cells, column, row, cursor_shape, width, height, out);
        return out;
    }
};

// The writer is a set of free functions whose state outlives a test, so each test has to restart
// it before it compares output. The screen, by contrast, is new for each test, as GoogleTest
// builds a fresh fixture object every time.
class Writer : public ::testing::Test {
protected:
    screen_fixture screen;
    // A terminal that already shows the blank screen.
    void start(bool utf8 = true, int colors = 16)
    {
        // The first draw after a start repaints everything. Its output is thrown away here, so the
        // next draw returns differences only.
        term_writer_start(caps_for(utf8, colors));
        screen.draw();
    }
};

TEST_F(Writer, FirstDrawClearsAndPaintsEveryCell)
{
    // Restarts the writer directly, because start() would throw away the very draw that is tested
    // here.
    term_writer_start(caps_for(true, 16));
    std::string out = screen.draw();
    // An rfind that may only match at position 0 is a test for a prefix: colours reset, cursor
    // home, screen cleared, cursor hidden.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[?25l", 0), 0u);
    EXPECT_NE(out.find("\x1b[0;37;40m"), std::string::npos);
    // 80 x 25 blanks are sent even though the terminal has just been cleared.
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
    // One move per row, none inside a row.
    std::size_t moves = 0;
    // On a blank screen the letter H can only be the end of a cursor move. The home in the opening
    // bytes is one of the 25, which leaves 24 for the other rows.
    for (std::size_t at = 0; (at = out.find("H", at)) != std::string::npos; ++at)
        ++moves;
    EXPECT_EQ(moves, 25u);
}

TEST_F(Writer, SendsOnlyTheCellsThatDiffer)
{
    start();
    EXPECT_EQ(screen.draw(), "");
    screen.put(10, 5, 'X', 7);
    screen.put(11, 5, 'Y', 7);
    // Moves name the row first. Neighbouring cells share one move, and no colour is sent because
    // attribute 7 is already in force.
    EXPECT_EQ(screen.draw(), "\x1b[5;10HXY");
    // Not contiguous: one move each; the colour is set where it changes only.
    screen.put(1, 6, 'a', 0x71);
    // Column 2 between the two letters is still grey on black, so writing over it would cost two
    // colour changes; a move is sent instead. The move to column 1 leaves the column out, and c
    // follows b directly, so it needs only its colours.
    screen.put(3, 6, 'b', 0x71);
    screen.put(4, 6, 'c', 7);
    EXPECT_EQ(screen.draw(), "\x1b[6H\x1b[34;47ma\x1b[6;3Hb\x1b[37;40mc");
}

// A short run of unchanged cells in the current colours is cheaper to write
// again than a cursor move; one in other colours is not.
TEST_F(Writer, WritesOverShortGapsInsteadOfMoving)
{
    start();
    screen.put(10, 5, 'X', 7);
    screen.put(12, 5, 'Y', 7);
    // Repeating the blank in column 11 takes one byte, where a move to column 12 would take seven.
    EXPECT_EQ(screen.draw(), "\x1b[5;10HX Y");
    screen.put(20, 5, 0x71, 0x71);
    // Sends the cell in column 20 now, so that it counts as unchanged in the next draw and forms a
    // gap in other colours. It also leaves the terminal in blue on grey, which is why the next
    // output has to set 37;40 first.
    screen.draw();
    screen.put(19, 5, 'a', 7);
    screen.put(21, 5, 'b', 7);
    EXPECT_EQ(screen.draw(), "\x1b[5;19H\x1b[37;40ma\x1b[5;21Hb");
    screen.put(30, 5, 'c', 7);
    screen.put(40, 5, 'd', 7);
    // The gap from column 31 to 39 is in the current colours, but its nine blanks cost more than
    // the seven bytes of the move.
    EXPECT_EQ(screen.draw(), "\x1b[5;30Hc\x1b[5;40Hd");
}

TEST_F(Writer, ChangesColourPartsOnlyAndResetsToTurnAFlagOff)
{
    start();
    screen.put(1, 1, 'a', 0x1F); // bright white on blue
    screen.put(2, 1, 'b', 0x9F); // the same, blinking
    screen.put(3, 1, 'c', 0x1E); // yellow on blue, no blink
    // Going from a to b only adds blink, so 5 alone is sent. Taking blink away for c goes through
    // a full reset, which also loses the colours, so both are sent again although the background
    // stays blue.
    EXPECT_EQ(screen.draw(), "\x1b[H\x1b[97;44ma\x1b[5mb\x1b[0;93;44mc");
}

TEST_F(Writer, EightColourTerminalsGetBrightThroughBold)
{
    start(true, 8);
    screen.put(1, 1, 'a', 0x1F);
    screen.put(2, 1, 'b', 0x17);
    // Bright white is colour 7 made bold. Grey is already set, so the first cell needs only bold
    // and the blue background. Dropping bold for the second cell takes a reset, after which both
    // colours must be sent again.
    EXPECT_EQ(screen.draw(), "\x1b[H\x1b[1;44ma\x1b[0;37;44mb");
}

TEST_F(Writer, PcColourOrderSwapsRedAndBlue)
{
    start();
    // Blue to grey, then black: each cell changes both colours.
    for (int color = 1; color <= 8; ++color)
        screen.put(color, 1, 'x', static_cast<uint8_t>((color & 7) << 4 | (color & 7)));
    // The PC counts blue as 1 and red as 4, while the terminal has them the other way round.
    // Colour 1 must come out as 34;44 and colour 4 as 31;41; green, magenta, grey and black keep
    // their numbers. The eighth cell wraps to 0, black.
    std::string out = screen.draw();
    const char *expected[] = {"34;44", "32;42", "36;46", "31;41", "35;45", "33;43", "37;47", "30;40"};
    std::size_t at = 0;
    for (const char *e : expected) {
        // Each search begins where the last match was found, so the pairs must appear in cell
        // order and not just somewhere in the output.
        at = out.find(e, at);
        EXPECT_NE(at, std::string::npos) << e;
    }
}

TEST_F(Writer, MonochromeMapsAttributesToVideoFlags)
{
    struct mono_case {
        uint8_t attribute;
        const char *sgr;
    };
    // The grey backgrounds come out as reverse video, bright as bold, blink as blink, and
    // foreground 1 on black as underline. The blue background of 0x17 leaves no trace, and 0x71 is
    // reversed without being underlined.
    const mono_case cases[] = {
        {0x07, ""},        {0x70, "\x1b[7m"}, {0x71, "\x1b[7m"}, {0x0F, "\x1b[1m"},
        {0x01, "\x1b[4m"}, {0x17, ""},        {0x87, "\x1b[5m"},
    };
    for (const mono_case &c : cases) {
        // A restart for each case keeps the flags of the previous one from showing up in this
        // one's output.
        term_writer_start(caps_for(true, 0));
        screen_fixture blank(0x07);
        blank.draw();
        // The plain x comes first, so whatever stands between x and y was sent for y's attribute
        // alone.
        blank.put(1, 1, 'x', 0x07);
        blank.put(2, 1, 'y', c.attribute);
        EXPECT_EQ(blank.draw(), std::string("\x1b[Hx") + c.sgr + "y") << std::hex << int(c.attribute);
    }
}

TEST_F(Writer, NeverLetsTheTerminalWrap)
{
    start();
    screen.put(80, 24, 'A', 7);
    screen.put(1, 25, 'B', 7);
    screen.put(80, 25, 'C', 7);
    // A and B are neighbours in screen memory, yet B gets a move of its own. Terminals differ in
    // where the cursor stands after a character in the last column, so the writer must not count
    // on it having gone to the next row.
    EXPECT_EQ(screen.draw(), "\x1b[24;80HA\x1b[25HB\x1b[25;80HC");
    // After the bottom-right cell the cursor goes back by an explicit move.
    EXPECT_EQ(screen.draw(0x0607, 5, 5), "\x1b[5;5H\x1b[?25h");
}

TEST_F(Writer, CursorFollowsShape)
{
    start();
    EXPECT_EQ(screen.draw(0x0607, 3, 4), "\x1b[4;3H\x1b[?25h");
    // Same place and same shape: nothing to send.
    EXPECT_EQ(screen.draw(0x0607, 3, 4), "");
    // Only the hide is sent; a hidden cursor needs no move.
    EXPECT_EQ(screen.draw(0x1900, 3, 4), "\x1b[?25l");
    EXPECT_EQ(screen.draw(0x0706, 3, 4), ""); // first line below the last: hidden too
    // Changes are drawn with the cursor out of sight, then it comes back.
    screen.draw(0x0607, 3, 4);
    screen.put(1, 1, 'z', 7);
    // The order matters: hide, write the cell, go back to column 3 of row 4, show. Without the
    // move back the cursor would reappear next to the changed cell.
    EXPECT_EQ(screen.draw(0x0607, 3, 4), "\x1b[?25l\x1b[Hz\x1b[4;3H\x1b[?25h");
}

TEST_F(Writer, BlockCursorWhereTheTerminalCanSetIt)
{
    // Sets the capability by hand, as start() offers no way to ask for it.
    term_caps caps = caps_for(true, 16);
    caps.cursor_style = true;
    term_writer_start(caps);
    screen.draw();
    EXPECT_EQ(screen.draw(0x0007, 1, 1), "\x1b[2 q\x1b[H\x1b[?25h");
    // Only the style changes, back to the terminal's default, as the cursor is already visible and
    // in place.
    EXPECT_EQ(screen.draw(0x0607, 1, 1), "\x1b[0 q");
}

// Every byte of every cell is a glyph: nothing in screen memory can make an
// escape sequence or a control code of its own.
TEST_F(Writer, EveryCharacterIsSentAsAGlyph)
{
    for (bool utf8 : {true, false}) {
        term_writer_start(caps_for(utf8, 16));
        // All 256 byte values are laid out in reading order from the top left; the last, 255,
        // falls on column 16 of row 4.
        screen_fixture all;
        for (int c = 0; c < 256; ++c)
            all.put(c % 80 + 1, c / 80 + 1, static_cast<uint8_t>(c), 7);
        std::string out = all.draw();
        // Take out our own sequences; what remains must hold no control byte.
        std::string text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\x1b') {
                ASSERT_LT(i + 1, out.size());
                // Choosing a character set takes three bytes: Esc, the parenthesis and a letter.
                // Two are skipped here and the loop's own step skips the third.
                if (out[i + 1] == '(') {
                    i += 2;
                    continue;
                }
                // Anything else that begins with Esc must be a CSI sequence. Another form would
                // mean that a cell's byte had reached the terminal raw.
                ASSERT_EQ(out[i + 1], '[');
                // The bracket has to be skipped before the scan, because it lies in the range of
                // final bytes itself and would end the sequence at once.
                i += 2;
                while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E))
                    ++i;
                continue;
            }
            text += out[i];
        }
        // Read as unsigned, since UTF-8 bytes from 0x80 up could be negative as plain char and
        // would fail the comparison with 0x20.
        for (unsigned char b : text) {
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b) << (utf8 ? " utf8" : " ascii");
            // Without UTF-8 even frames and accented letters have to be sent as 7-bit bytes.
            if (!utf8) {
                EXPECT_LT(b, 0x80);
            }
        }
    }
}

TEST(Glyphs, CodePage437InUtf8)
{
    struct glyph_case {
        uint8_t c;
        const char *utf8;
    };
    // Codes below 0x20 have pictures on the PC, so 0x1B must come out as an arrow and not as Esc.
    // Code 0 is shown as a space.
    const glyph_case cases[] = {
        {0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x1B, "\u2190"}, {'A', "A"},
        {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
        {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const glyph_case &g : cases) {
        char bytes[4];
        bool line_drawing;
        int n = term_glyph(g.c, true, bytes, &line_drawing);
        // The bytes are compared by the returned length, so the test does not rely on a
        // terminating zero in the buffer.
        EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(n)), g.utf8) << int(g.c);
        EXPECT_FALSE(line_drawing);
    }
}

TEST(Glyphs, FramesUseLineDrawingWithoutUtf8)
{
    struct glyph_case {
        uint8_t c;
        char ascii;
        bool line_drawing;
    };
    const glyph_case cases[] = {
        {0xC9, 'l', true},  {0xBB, 'k', true},  {0xC8, 'm', true},  {0xBC, 'j', true},  {0xCD, 'q', true},
        {0xBA, 'x', true},  {0xDA, 'l', true},  {0xC4, 'q', true},  {0xB1, 'a', true},  {0xC5, 'n', true},
        {0x82, 'e', false}, {0x1B, '<', false}, {0x00, ' ', false}, {0xDB, '#', false}, {0xFA, '.', false},
    };
    for (const glyph_case &g : cases) {
        char bytes[4];
        bool line_drawing;
        // Stops the test on any other length, because the next check relies on the first byte
        // being the whole glyph.
        ASSERT_EQ(term_glyph(g.c, false, bytes, &line_drawing), 1);
        EXPECT_EQ(bytes[0], g.ascii) << int(g.c);
        EXPECT_EQ(line_drawing, g.line_drawing) << int(g.c);
    }
    // The table above samples a few codes; this loop makes sure that none of the 256 gives a
    // control code or an 8-bit byte.
    for (int c = 0; c < 256; ++c) {
        char bytes[4];
        bool line_drawing;
        term_glyph(static_cast<uint8_t>(c), false, bytes, &line_drawing);
        EXPECT_TRUE(bytes[0] >= 0x20 && bytes[0] < 0x7F) << c;
    }
}

TEST_F(Writer, SwitchesToLineDrawingOnlyWhereNeeded)
{
    start(false, 16);
    screen.put(1, 1, 0xC9, 7);
    screen.put(2, 1, 0xCD, 7);
    screen.put(3, 1, 'A', 7);
    // The line drawing set is selected once for both frame cells and left again before the A. If
    // it stayed selected, later lower-case letters would turn into frame pieces.
    EXPECT_EQ(screen.draw(), "\x1b[H\x1b(0lq\x1b(BA");
}

TEST_F(Writer, SmallTerminalGetsANoticeThenTheScreenBack)
{
    start();
    std::string notice = screen.draw(hidden_cursor, 1, 1, 70, 20);
    EXPECT_NE(notice.find("QuillScope needs a terminal of at least 80 x 23 (now 70 x 20)."), std::string::npos);
    // The notice is sent once per size; repeating it with each draw would be wasted output.
    EXPECT_EQ(screen.draw(hidden_cursor, 1, 1, 70, 20), "");
    screen.put(1, 1, 'Q', 7); // state goes on changing meanwhile
    std::string back = screen.draw(hidden_cursor, 1, 1, 80, 25);
    EXPECT_NE(back.find("\x1b[2J"), std::string::npos);
    // 1999 blanks and one Q. This shows that the whole screen was painted again and that the
    // change made behind the notice was not lost.
    EXPECT_EQ(std::count(back.begin(), back.end(), ' ') + std::count(back.begin(), back.end(), 'Q'), 2000);
}

TEST_F(Writer, ShortTerminalShowsTheBottomRows)
{
    // A terminal of 24 rows loses the screen's first row and one of 23 rows the first two, so the
    // last row stays visible. Screen row 25 therefore always falls on the terminal's own last row.
    struct {
        int height;
        const char *first_row; // the screen row on the terminal's first row
        const char *cursor;    // the move to screen (5, 25)
    } cases[] = {
        {25, "A", "\x1b[25;5H"},
        {24, "B", "\x1b[24;5H"},
        {23, "C", "\x1b[23;5H"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        start();
        screen.put(1, 1, 'A', 7);
        screen.put(1, 2, 'B', 7);
        screen.put(1, 3, 'C', 7);
        // The bottom-right cell is the last one painted, so finding Z at the end shows that the
        // drawing reached the final row.
        screen.put(80, 25, 'Z', 7);
        std::string out = screen.draw(0x0607, 5, 25, 80, c.height);
        EXPECT_EQ(out.find("QuillScope needs"), std::string::npos);
        // The text without its escape sequences: first_row's character first,
        // Z last.
        std::string text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Jumps to the letter that ends the sequence; the loop's own step then goes past it.
            if (out[i] == '\x1b')
                i = out.find_first_of("HJmhl", i);
            else
                text += out[i];
        }
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), c.first_row[0]);
        EXPECT_EQ(text.back(), 'Z');
        // No row may start below the terminal's last line. On 24 rows, for example, a move to row
        // 25 must not appear.
        EXPECT_EQ(out.find("\x1b[" + std::to_string(c.height + 1) + "H"), std::string::npos);
        EXPECT_NE(out.find(c.cursor), std::string::npos);
    }
    // 22 rows is one fewer than the least that is accepted, so here the notice must appear.
    start();
    EXPECT_NE(screen.draw(hidden_cursor, 1, 1, 80, 22).find("at least 80 x 23 (now 80 x 22)"), std::string::npos);
}

TEST_F(Writer, NoticeFitsANarrowTerminal)
{
    start();
    std::string out = screen.draw(hidden_cursor, 1, 1, 20, 10);
    // The text between the moves: each line no wider than the terminal.
    std::vector<std::string> lines;
    std::string text;
    // Each escape sequence ends the piece of text before it, so every line of the notice becomes
    // one entry. Sequences that follow each other directly leave no empty entries.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        if (!text.empty())
            lines.push_back(text);
        text.clear();
        i = out.find_first_of("HJlmh", i);
        ASSERT_NE(i, std::string::npos);
    }
    // The last line may have no sequence after it and would otherwise be missed.
    if (!text.empty())
        lines.push_back(text);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string &line : lines) {
        EXPECT_LE(line.size(), 20u) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    // Joining the lines with single spaces must give back the exact sentence, which shows that it
    // was broken only between words and that none was lost.
    EXPECT_EQ(joined, "QuillScope needs a terminal of at least 80 x 23 (now 20 x 10).");
}

TEST_F(Writer, LargerTerminalShowsTheScreenAtTheTopLeftWhenAskedTo)
{
    // The placement is shared by all tests in the program, so it is put back to centred at the
    // end.
    place_set(place_kind::top_left, 0, 0);
    term_writer_start(caps_for(true, 16));
    std::string normal = screen.draw();
    // A second restart makes the next draw a first draw too; otherwise the two outputs could not
    // be compared byte by byte.
    term_writer_start(caps_for(true, 16));
    EXPECT_EQ(screen.draw(hidden_cursor, 1, 1, 132, 50), normal);
    place_set(place_kind::centred, 0, 0);
}

// Where the screen's top left cell stands (1-based terminal cell) for each
// placement on terminals of several sizes; on 23 or 24 rows the top rows lie
// above the terminal whatever the choice.
TEST(Placement, OriginsForEachChoice)
{
    struct origin_case {
        place_kind kind;
        int column, row; // for place_kind::at
        int width, height;
        int dx, dy;
    };
    // Centred on 132 x 43 gives (132 - 80) / 2 = 26 and (43 - 25) / 2 = 9; an odd cell left over
    // is dropped, so 81 x 26 gives 0 and 0. With fewer than 25 rows dy is the height less 25, as
    // in -1 for 24. A chosen position is kept in range: 100, 100 becomes 52, 18, the furthest that
    // still shows the whole screen, and -9, -9 becomes 0, -2, which hides at most the top two
    // rows.
    const origin_case cases[] = {
        {place_kind::centred, 0, 0, 80, 25, 0, 0},    {place_kind::centred, 0, 0, 132, 43, 26, 9},
        {place_kind::centred, 0, 0, 100, 30, 10, 2},  {place_kind::centred, 0, 0, 81, 26, 0, 0},
        {place_kind::centred, 0, 0, 200, 60, 60, 17}, {place_kind::centred, 0, 0, 120, 24, 20, -1},
        {place_kind::centred, 0, 0, 80, 23, 0, -2},   {place_kind::bottom, 0, 0, 200, 60, 60, 35},
        {place_kind::bottom, 0, 0, 80, 24, 0, -1},    {place_kind::top_left, 0, 0, 132, 43, 0, 0},
        {place_kind::top_left, 0, 0, 132, 23, 0, -2}, {place_kind::at, 10, 5, 132, 43, 10, 5},
        {place_kind::at, 100, 100, 132, 43, 52, 18},  {place_kind::at, -9, -9, 132, 43, 0, -2},
        {place_kind::at, 10, 5, 80, 24, 0, -1},
    };
    for (const origin_case &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        place_set(c.kind, c.column, c.row);
        // No case expects -100, so an origin that was not written would be noticed.
        int dx = -100, dy = -100;
        place_origin(c.width, c.height, &dx, &dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    // Later tests count on the centred placement, which the last case has replaced.
    place_set(place_kind::centred, 0, 0);
}

// Centred on 132 x 43, every cell is drawn 26 columns and 9 rows further on
// than on 80 x 25, and the terminal is cleared first.
TEST_F(Writer, LargerTerminalShowsTheScreenCentred)
{
    term_writer_start(caps_for(true, 16));
    std::string out = screen.draw(hidden_cursor, 1, 1, 132, 43);
    EXPECT_EQ(out.find("\x1b[1;1H"), std::string::npos) << "nothing at the top left";
    // Column 1 and row 1 moved by 26 and 9 give column 27 of row 10; screen row 25 falls on row
    // 34.
    EXPECT_NE(out.find("\x1b[10;27H"), std::string::npos) << "the screen's first cell";
    EXPECT_NE(out.find("\x1b[34;27H"), std::string::npos) << "its last row";
    // The same size again sends nothing; another size moves it.
    EXPECT_EQ(screen.draw(hidden_cursor, 1, 1, 132, 43), "");
    out = screen.draw(hidden_cursor, 1, 1, 100, 30);
    // The picture moves to another place, so what the old size left on the terminal must be
    // cleared first.
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("\x1b[3;11H"), std::string::npos);
}

TEST_F(Writer, ForgetRepaintsEverything)
{
    start();
    // Drops what the writer knows about the terminal. The cells have not changed since start(), so
    // without this call the next draw would send nothing.
    term_writer_forget();
    std::string out = screen.draw();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
}

// ---- Capabilities ----

// A compiled terminfo entry in the legacy format with max_colors and the two
// strings we read (enter_ca_mode 28, key_mouse 355) set or absent.
std::vector<uint8_t> terminfo_entry(int colors, bool alt_screen, bool mouse)
{
    std::vector<uint8_t> data;
    // The format stores its 16-bit numbers low byte first, whatever the machine, so the bytes are
    // split by hand.
    auto put16 = [&data](int v) {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    const char names[] = "test|test terminal";
    // The counts are just large enough for the highest index used in each section: number 13 for
    // the colours and string 355 for the mouse key.
    const int bools = 3, numbers = 15, strings = 356;
    // The first string takes 8 bytes and its zero one more, so the second begins at offset 9.
    // These are the offsets written for strings 28 and 355 below.
    const char table[] = "\x1b[?1049h\0\x1b[M";
    // The header is six numbers in a fixed order: the magic number of the legacy format, then the
    // size of the names, the counts of flags, numbers and strings, and the size of the string
    // table. Both sizes include the closing zero that sizeof counts.
    put16(0432);
    put16(sizeof names);
    put16(bools);
    put16(numbers);
    put16(strings);
    put16(sizeof table);
    data.insert(data.end(), names, names + sizeof names);
    data.insert(data.end(), bools, 0);
    // The numbers must start at an even offset. The header, names and flags now take 12 + 19 + 3 =
    // 34 bytes, so the padding comes in only if one of those lengths is changed.
    if (data.size() & 1)
        data.push_back(0);
    // 0xFFFF, which is -1 in 16 bits, marks a capability as absent, both for numbers and for
    // string offsets.
    for (int i = 0; i < numbers; ++i)
        put16(i == 13 ? colors : 0xFFFF);
    for (int i = 0; i < strings; ++i)
        put16(i == 28 && alt_screen ? 0 : i == 355 && mouse ? 9 : 0xFFFF);
    data.insert(data.end(), table, table + sizeof table);
    return data;
}

// A null pointer stands for a variable that is not set. Without a terminfo entry a null pointer
// and size 0 are passed, and the capabilities then come from the terminal's name.
term_caps caps_of(const char *term, const char *lang, const std::vector<uint8_t> *terminfo = nullptr,
                  const char *lc_all = nullptr, const char *no_color = nullptr)
{
    term_environment environment;
    environment.term = term;
    environment.lang = lang;
    environment.lc_all = lc_all;
    environment.no_color = no_color;
    return term_caps_from(environment, terminfo ? terminfo->data() : nullptr, terminfo ? terminfo->size() : 0);
}

TEST(Capabilities, FromTerminfo)
{
    std::vector<uint8_t> eight = terminfo_entry(8, true, true);
    // The name matches no known terminal, so the colours, alternate screen and mouse can only come
    // from the entry.
    term_caps caps = caps_of("whatever", "C.UTF-8", &eight);
    EXPECT_TRUE(caps.usable);
    EXPECT_EQ(caps.colors, 8);
    EXPECT_TRUE(caps.alt_screen);
    EXPECT_TRUE(caps.mouse);
    std::vector<uint8_t> many = terminfo_entry(256, false, false);
    caps = caps_of("whatever", "C.UTF-8", &many);
    // More colours than the PC's 16 are of no use here, so 256 is cut down to 16.
    EXPECT_EQ(caps.colors, 16);
    EXPECT_FALSE(caps.alt_screen);
    EXPECT_FALSE(caps.mouse);
    std::vector<uint8_t> none = terminfo_entry(0xFFFF, false, false); // no colours given
    EXPECT_EQ(caps_of("whatever", nullptr, &none).colors, 0);
    // An xterm-like name gives a mouse even where the entry names none.
    EXPECT_TRUE(caps_of("xterm", nullptr, &none).mouse);
}

TEST(Capabilities, DamagedTerminfoFallsBackToTheName)
{
    std::vector<uint8_t> entry = terminfo_entry(8, true, true);
    // Removes the 13 bytes of the string table and the last 7 bytes of the string offsets, so the
    // entry is shorter than its header says.
    entry.resize(entry.size() - 20);
    // The name vt100 stands for no colours and no alternate screen, the opposite of the entry. If
    // any part of the damaged entry were still used, the checks below would show it.
    term_caps caps = caps_of("vt100", nullptr, &entry);
    EXPECT_EQ(caps.colors, 0);
    EXPECT_FALSE(caps.alt_screen);
}

TEST(Capabilities, FromTheNameAlone)
{
    struct name_case {
        const char *term;
        int colors;
        bool mouse, alt_screen;
    };
    // The ending of the name can change the colours alone: 256color raises xterm from 8 to 16 and
    // mono lowers it to 0, while mouse and alternate screen stay on.
    const name_case cases[] = {
        {"xterm-256color", 16, true, true}, {"xterm", 8, true, true},   {"screen", 8, true, true},
        {"tmux-256color", 16, true, true},  {"linux", 8, false, false}, {"vt100", 0, false, false},
        {"xterm-mono", 0, true, true},
    };
    for (const name_case &c : cases) {
        term_caps caps = caps_of(c.term, nullptr);
        EXPECT_EQ(caps.colors, c.colors) << c.term;
        EXPECT_EQ(caps.mouse, c.mouse) << c.term;
        EXPECT_EQ(caps.alt_screen, c.alt_screen) << c.term;
    }
    // With a dumb terminal, or no TERM at all, the screen cannot be drawn.
    EXPECT_FALSE(caps_of("dumb", nullptr).usable);
    EXPECT_FALSE(caps_of(nullptr, nullptr).usable);
    // NO_COLOR wins over a name that would give 16 colours.
    EXPECT_EQ(caps_of("xterm-256color", nullptr, nullptr, nullptr, "1").colors, 0);
}

TEST(Capabilities, Utf8FromTheLocale)
{
    EXPECT_TRUE(caps_of("xterm", "en_US.UTF-8").utf8);
    // The spelling without the hyphen and in lower case counts as well.
    EXPECT_TRUE(caps_of("xterm", "C.utf8").utf8);
    EXPECT_FALSE(caps_of("xterm", "C").utf8);
    EXPECT_FALSE(caps_of("xterm", nullptr).utf8);
    EXPECT_FALSE(caps_of("xterm", "en_US.UTF-8", nullptr, "C").utf8); // LC_ALL wins
    // LC_ALL decides in both directions: above it turned UTF-8 off, here it turns it on against
    // LANG.
    EXPECT_TRUE(caps_of("xterm", "C", nullptr, "de_DE.UTF-8").utf8);
}

} // namespace
