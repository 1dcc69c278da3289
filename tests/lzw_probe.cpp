#include "lzw_probe.h"

#include "format/lzw.h"
#include "format/lzw_internal.h"

#include <cstdint>
#include <cstring>

namespace qs {

// A table of 5021 slots filled in code order. It is rebuilt from the
// encoder's codes when asked, which gives the very slots the encoder's own
// insertions gave, since the table never loses a string within a topic.
static struct {
    uint32_t slots[lzw_table_slots]; // key (prefix * 256 + byte + 1) << 12 | code; 0 empty
    uint32_t topic;                  // the default encoder's topic they hold
    int filled;                      // codes below this are in slots
} probe;

static uint32_t slot_key(uint32_t prefix, uint32_t byte) { return ((prefix << 8 | byte) + 1) << 12; }

static int probe_slot(uint32_t prefix, uint32_t byte)
{
    uint32_t key = slot_key(prefix, byte);
    int i = static_cast<int>(byte << 4 ^ prefix);
    int step = i == 0 ? 1 : lzw_table_slots - i;
    for (;;) {
        uint32_t slot = probe.slots[i];
        if (slot == 0 || (slot ^ key) < 4096)
            return i;
        i -= step;
        if (i < 0)
            i += lzw_table_slots;
    }
}

int lzw_find_slot(int prefix, int byte)
{
    int next_code = lzw_next_code();
    if (probe.topic != lzw_topics_begun() || probe.filled < lzw_first_code || probe.filled > next_code) {
        std::memset(probe.slots, 0, sizeof probe.slots);
        probe.topic = lzw_topics_begun();
        probe.filled = lzw_first_code;
    }
    for (; probe.filled < next_code; ++probe.filled) {
        uint32_t entry = lzw_code_entry(probe.filled);
        uint32_t prefix = entry & lzw_end_code, byte = entry >> lzw_code_bits;
        probe.slots[probe_slot(prefix, byte)] = slot_key(prefix, byte) | static_cast<uint32_t>(probe.filled);
    }
    return probe_slot(static_cast<uint32_t>(prefix), static_cast<uint32_t>(byte));
}

} // namespace qs
