#include "format/lzw.h"

#include "format/alloc.h"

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
} encoder;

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
    return true;
}

void lzw_encoder_close()
{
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

void lzw_add_byte(int byte)
{
    byte &= 0xFF;
    int i = lzw_find_slot(encoder.prefix, byte);
    if (encoder.slot_code[i] != lzw_empty_slot) {
        encoder.prefix = encoder.slot_code[i];
        return;
    }
    if (encoder.next_code <= lzw_last_entry) {
        encoder.slot_code[i] = static_cast<int16_t>(encoder.next_code++);
        encoder.slot_prefix[i] = static_cast<uint16_t>(encoder.prefix);
        encoder.slot_byte[i] = static_cast<uint8_t>(byte);
    }
    lzw_put_code(encoder.prefix);
    encoder.prefix = byte;
}

void lzw_put_code(int code)
{
    encoder.bits |= static_cast<uint32_t>(code & 0xFFF) << (20 - encoder.pending);
    encoder.pending += lzw_code_bits;
    while (encoder.pending >= 8) {
        putc_unlocked(static_cast<int>(encoder.bits >> 24), encoder.output);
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
}

int lzw_next_code() { return encoder.next_code; }
