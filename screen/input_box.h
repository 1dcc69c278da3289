// The one-line input box: a small framed window in the message box's colours
// with a prompt and a field the user types into, with a visible cursor.
#pragma once

namespace qs {

// Longest text an input box takes, in characters (columns for a field of
// characters), and in bytes of UTF-8: each column a character of up to four
// bytes with two zero-width characters.
constexpr int input_box_room_max = 40;
constexpr int input_box_text_max = input_box_room_max * 3 * 4;

struct input_box_request {
    const char *prompt; // shown before the field
    char *text;         // what was typed, zero-terminated: room + 1 bytes
    int room;           // characters the field takes, 1 to input_box_room_max
    // Tab: rewrites text (at most room characters); false when it has nothing
    // to offer. nullptr: Tab is refused.
    bool (*complete)(char *text, int room);
    void (*refuse)(); // called for every key the box refuses
    // true: text is UTF-8 and takes any printable character, typed or pasted
    // (the console is asked for characters while the box is open); room
    // counts columns, as the page draws them, and bytes (at most
    // input_box_text_max) the most bytes text takes; Backspace deletes a
    // character with its zero-width characters. false: code page 437 bytes.
    bool characters = false;
    int bytes = 0;
};

// Opens the box centred on row 10 with text empty and reads keys one by one
// (input_next, so pasted text arrives whole and in order): a printable
// character is added, Backspace deletes the last one, Tab completes, Enter
// ends with true, Esc or a right click with false. Anything else, and a
// character that does not fit, is refused. The box is closed again before
// returning, and the cursor shape, attribute and text window are those of the
// window below it. When the box's window cannot be opened, returns false at
// once with text empty.
bool input_box(const input_box_request *request);

} // namespace qs
