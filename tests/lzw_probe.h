// Test helper: the hashed probe the LZW encoder once searched with, kept as
// the reference its codes are checked against (the encoder now looks strings
// up in a directly indexed table; which table finds a string does not change
// the codes).
#pragma once

namespace qs {

// The slot of the probe's 5021-slot table that holds (prefix, byte) in the
// default encoder's current topic, or the empty slot where it would go,
// 0 to 5020.
int lzw_find_slot(int prefix, int byte);

} // namespace qs
