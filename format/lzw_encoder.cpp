#include "format/lzw.h"

#include "format/alloc.h"

#include <cstddef>
#include <cstring>

static struct {
    int16_t *slot_code;      // lzw_empty_slot when the slot is free
    uint16_t *slot_prefix;
    uint8_t *slot_byte;
    std::FILE *output;
    int next_code;
    int prefix;
    uint32_t bits;           // pending bits, top aligned; the rest zero
    int pending;             // pending bit count: 0 or 4 between codes
    // Code bytes on their way to output, handed over at every topic end and
    // whenever the room runs short, so the inner loop never calls stdio.
    unsigned char staged[16 * 1024];
    std::size_t staged_count;
} encoder;

static void hand_over()
{
    if (encoder.staged_count > 0 && encoder.output)
        std::fwrite(encoder.staged, 1, encoder.staged_count, encoder.output);
    encoder.staged_count = 0;
}

bool lzw_encoder_open(std::FILE *output)
{
    lzw_encoder_close();
    encoder.slot_code = static_cast<int16_t *>(alloc_get(lzw_table_slots * sizeof(int16_t)));
    encoder.slot_prefix = static_cast<uint16_t *>(alloc_get(lzw_table_slots * sizeof(uint16_t)));
    encoder.slot_byte = static_cast<uint8_t *>(alloc_get(lzw_table_slots));
    if (!encoder.slot_code || !encoder.slot_prefix || !encoder.slot_byte) {
        lzw_encoder_close();
        std::fputs("Fatal Error Allocating Table Space\n", stdout);
        return false;
    }
    encoder.output = output;
    encoder.bits = 0;
    encoder.pending = 0;
    encoder.staged_count = 0;
    return true;
}

void lzw_encoder_close()
{
    hand_over();
    alloc_free(encoder.slot_code);
    alloc_free(encoder.slot_prefix);
    alloc_free(encoder.slot_byte);
    encoder.slot_code = nullptr;
    encoder.slot_prefix = nullptr;
    encoder.slot_byte = nullptr;
    encoder.output = nullptr;
    encoder.bits = 0;
    encoder.pending = 0;
}

void lzw_begin_topic(int first_byte)
{
    // All bits set makes every 16-bit slot code -1, the empty mark.
    std::memset(encoder.slot_code, 0xFF, lzw_table_slots * sizeof(int16_t));
    encoder.next_code = lzw_first_code;
    encoder.prefix = first_byte & 0xFF;
}

int lzw_find_slot(int prefix, int byte)
{
    int i = (byte << 4) ^ prefix;
    int step = i == 0 ? 1 : lzw_table_slots - i;
    for (;;) {
        if (encoder.slot_code[i] == lzw_empty_slot)
            return i;
        if (encoder.slot_prefix[i] == prefix && encoder.slot_byte[i] == byte)
            return i;
        i -= step;
        if (i < 0)
            i += lzw_table_slots;
    }
}

// The encoding step (lzw_find_slot, then lzw_put_code for a new string) for
// a run of bytes, with the state held in locals: the compiler's inner loop.
void lzw_add_bytes(const unsigned char *bytes, std::size_t count)
{
    int16_t *slot_code = encoder.slot_code;
    uint16_t *slot_prefix = encoder.slot_prefix;
    uint8_t *slot_byte = encoder.slot_byte;
    unsigned char *staged = encoder.staged + encoder.staged_count;
    unsigned char *staged_end = encoder.staged + sizeof encoder.staged - 2;
    int prefix = encoder.prefix;
    int next_code = encoder.next_code;
    uint32_t bits = encoder.bits;
    int pending = encoder.pending;
    for (const unsigned char *end = bytes + count; bytes < end; ++bytes) {
        int byte = *bytes;
        int i = (byte << 4) ^ prefix;
        int step = i == 0 ? 1 : lzw_table_slots - i;
        int code;
        while ((code = slot_code[i]) != lzw_empty_slot &&
               (slot_prefix[i] != prefix || slot_byte[i] != byte)) {
            i -= step;
            if (i < 0)
                i += lzw_table_slots;
        }
        if (code != lzw_empty_slot) {
            prefix = code;
            continue;
        }
        if (next_code <= lzw_last_entry) {
            slot_code[i] = static_cast<int16_t>(next_code++);
            slot_prefix[i] = static_cast<uint16_t>(prefix);
            slot_byte[i] = static_cast<uint8_t>(byte);
        }
        // The prefix's code goes out: one byte, or two when four bits were pending.
        bits |= static_cast<uint32_t>(prefix) << (20 - pending);
        pending += lzw_code_bits;
        *staged++ = static_cast<unsigned char>(bits >> 24);
        bits <<= 8;
        pending -= 8;
        if (pending >= 8) {
            *staged++ = static_cast<unsigned char>(bits >> 24);
            bits <<= 8;
            pending -= 8;
        }
        prefix = byte;
        if (staged >= staged_end) {
            encoder.staged_count = static_cast<std::size_t>(staged - encoder.staged);
            hand_over();
            staged = encoder.staged;
        }
    }
    encoder.staged_count = static_cast<std::size_t>(staged - encoder.staged);
    encoder.prefix = prefix;
    encoder.next_code = next_code;
    encoder.bits = bits;
    encoder.pending = pending;
}

void lzw_add_byte(int byte)
{
    unsigned char one = static_cast<unsigned char>(byte);
    lzw_add_bytes(&one, 1);
}

void lzw_put_code(int code)
{
    encoder.bits |= static_cast<uint32_t>(code & 0xFFF) << (20 - encoder.pending);
    encoder.pending += lzw_code_bits;
    while (encoder.pending >= 8) {
        if (encoder.staged_count == sizeof encoder.staged)
            hand_over();
        encoder.staged[encoder.staged_count++] = static_cast<unsigned char>(encoder.bits >> 24);
        encoder.bits <<= 8;
        encoder.pending -= 8;
    }
}

void lzw_end_topic()
{
    lzw_put_code(encoder.prefix);
    lzw_put_code(lzw_end_code);
    lzw_put_code(lzw_flush_code);
    // The flush code's last four bits, when they are pending, are all zero.
    encoder.bits = 0;
    encoder.pending = 0;
    hand_over(); // the output's position is now where the next topic begins
}

int lzw_next_code() { return encoder.next_code; }
