// Going to a topic by name: completing a name from the open help file's
// topic names, and the list of the topics whose names begin with what was
// typed, written as a topic of links. Case is ignored throughout.
#pragma once
#include <cstdint>

namespace qs {

// Names a list shows at most; when more begin with what was typed, the list
// shows one name fewer and a line saying how many more there are.
constexpr int goto_list_max = 144;

// How many different topic names begin with typed ("" begins them all).
int goto_count(const char *typed);
// Tab in the box: replaces name with the longest beginning shared by every
// topic name that begins with it (upper case, as names are stored; at most
// room characters). false, changing nothing, when no name begins with it or
// the shared beginning is no longer than name.
bool goto_complete(char *name, int room);
// Writes the list of the names beginning with typed into text
// (markup_text_buffer bytes, zero-terminated), in alphabetical order, one
// link a line. false, with text empty, when there is no memory to gather
// the names.
bool goto_list(const char *typed, uint8_t *text);

} // namespace qs
