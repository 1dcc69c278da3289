#include "format/lzw.h"

#include "format/alloc.h"
#include "format/lzw_internal.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace qs {

// The slot table is one 32-bit word per slot: the string's key (prefix code
// times 256 plus byte, plus one) in the top 20 bits and its code in the low
// 12. Zero marks an empty slot; a filled slot is never zero, since its key is
// at least one. A word XOR a string's key shifted up gives that string's code
// (below 4096) exactly when the slot holds that string.
// One encoder's whole state. The public functions without an encoder
// argument work on default_encoder, which writes to the help file; the
// encoders of lzw_encoder_create compress whole topics into memory. Topics
// are independent streams (fresh table, byte boundaries at both ends), so
// separate encoders can compress different topics at once, one thread each.
struct lzw_encoder {
    uint32_t *slots;
    std::FILE *output;       // code bytes go here, or else into memory
    unsigned char *memory;   // lzw_encode_topic's stream
    std::size_t memory_room;
    std::size_t memory_used;
    bool memory_short;       // the stream did not fit memory_room
    int next_code;
    int prefix;
    uint32_t bits;           // pending bits, top aligned; the rest zero
    int pending;             // pending bit count: 0 or 4 between codes
    // Codes of the current run, packed into bytes when the room runs out, at
    // every topic end and before any code lzw_put_code writes.
    uint16_t codes[4096];
    std::size_t code_count;
    // Code bytes on their way to output, handed over at every topic end and
    // whenever the room runs short, so the inner loop never calls stdio.
    unsigned char staged[16 * 1024];
    std::size_t staged_count;
};

static lzw_encoder default_encoder;

static uint32_t slot_key(uint32_t prefix, uint32_t byte) { return ((prefix << 8 | byte) + 1) << 12; }

static void hand_over(lzw_encoder *encoder)
{
    std::size_t count = encoder->staged_count;
    encoder->staged_count = 0;
    if (count == 0)
        return;
    if (encoder->output) {
        std::fwrite(encoder->staged, 1, count, encoder->output);
    } else if (encoder->memory) {
        if (count > encoder->memory_room - encoder->memory_used) {
            encoder->memory_short = true; // nothing is written past the room
            encoder->memory_used = encoder->memory_room;
            return;
        }
        std::memcpy(encoder->memory + encoder->memory_used, encoder->staged, count);
        encoder->memory_used += count;
    }
}

static void put_bits(lzw_encoder *encoder, uint32_t code)
{
    encoder->bits |= (code & 0xFFF) << (20 - encoder->pending);
    encoder->pending += lzw_code_bits;
    while (encoder->pending >= 8) {
        if (encoder->staged_count == sizeof encoder->staged)
            hand_over(encoder);
        encoder->staged[encoder->staged_count++] = static_cast<unsigned char>(encoder->bits >> 24);
        encoder->bits <<= 8;
        encoder->pending -= 8;
    }
}

// Writes the collected codes through the bit writer: two codes make three
// bytes whenever no bits are pending.
static void pack_codes(lzw_encoder *encoder)
{
    const uint16_t *code = encoder->codes;
    const uint16_t *end = code + encoder->code_count;
    encoder->code_count = 0;
    if (code < end && encoder->pending != 0)
        put_bits(encoder, *code++);
    while (end - code >= 2) {
        std::size_t room = (sizeof encoder->staged - encoder->staged_count) / 3;
        if (room == 0) {
            hand_over(encoder);
            continue;
        }
        std::size_t pairs = static_cast<std::size_t>(end - code) / 2;
        if (pairs > room)
            pairs = room;
        unsigned char *out = encoder->staged + encoder->staged_count;
        for (std::size_t n = 0; n < pairs; ++n, code += 2, out += 3) {
            out[0] = static_cast<unsigned char>(code[0] >> 4);
            out[1] = static_cast<unsigned char>(code[0] << 4 | code[1] >> 8);
            out[2] = static_cast<unsigned char>(code[1]);
        }
        encoder->staged_count += pairs * 3;
    }
    if (code < end)
        put_bits(encoder, *code);
}

bool lzw_encoder_open(std::FILE *output)
{
    lzw_encoder_close();
    default_encoder.slots = static_cast<uint32_t *>(alloc_get(lzw_table_slots * sizeof(uint32_t)));
    if (!default_encoder.slots) {
        lzw_encoder_close();
        std::fputs("Fatal Error Allocating Table Space\n", stdout);
        return false;
    }
    default_encoder.output = output;
    default_encoder.bits = 0;
    default_encoder.pending = 0;
    default_encoder.code_count = 0;
    default_encoder.staged_count = 0;
    return true;
}

void lzw_encoder_close()
{
    pack_codes(&default_encoder);
    hand_over(&default_encoder);
    alloc_free(default_encoder.slots);
    default_encoder.slots = nullptr;
    default_encoder.output = nullptr;
    default_encoder.bits = 0;
    default_encoder.pending = 0;
}

static void begin_topic(lzw_encoder *encoder, int first_byte)
{
    std::memset(encoder->slots, 0, lzw_table_slots * sizeof(uint32_t));
    encoder->next_code = lzw_first_code;
    encoder->prefix = first_byte & 0xFF;
}

void lzw_begin_topic(int first_byte) { begin_topic(&default_encoder, first_byte); }

int lzw_find_slot(int prefix, int byte)
{
    const uint32_t *slots = default_encoder.slots;
    uint32_t key = slot_key(static_cast<uint32_t>(prefix), static_cast<uint32_t>(byte));
    int i = (byte << 4) ^ prefix;
    int step = i == 0 ? 1 : lzw_table_slots - i;
    for (;;) {
        uint32_t slot = slots[i];
        if (slot == 0 || (slot ^ key) < 4096)
            return i;
        i -= step;
        if (i < 0)
            i += lzw_table_slots;
    }
}

// Hides a value from the optimizer, so that a select on it stays arithmetic
// and is not turned into a branch the processor would mispredict.
static inline uint32_t opaque(uint32_t value)
{
    asm("" : "+r"(value));
    return value;
}

static inline uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The encoding step (lzw_find_slot, then a new entry and the prefix's code
// for a new string) for a run of bytes: the compiler's inner loop. Most
// searches end at the first or second slot of the probe, so both are read at
// once and the outcome is chosen without branches; a longer probe takes the
// ordinary walk. Codes are collected and packed into bytes later.
static void encode_run(lzw_encoder *encoder, const unsigned char *bytes, std::size_t count)
{
    uint32_t *slots = encoder->slots;
    uint16_t *code_out = encoder->codes + encoder->code_count;
    uint32_t prefix = static_cast<uint32_t>(encoder->prefix);
    uint32_t next_code = static_cast<uint32_t>(encoder->next_code);
    for (const unsigned char *end = bytes + count; bytes < end; ++bytes) {
        uint32_t byte = *bytes;
        uint32_t key = slot_key(prefix, byte);
        uint32_t first = (byte << 4) ^ prefix;
        // The probe's second slot; for a first slot 0 this gives 0 again,
        // which changes nothing below, and the walk handles that probe.
        uint32_t second = first * 2 >= lzw_table_slots ? first * 2 - lzw_table_slots : first * 2;
        uint32_t first_slot = slots[first], second_slot = slots[second];
        uint32_t first_code = first_slot ^ key, second_code = second_slot ^ key;
        // A hit gives its code (below 4096); every other slot gives more.
        // The string cannot lie beyond an empty slot, so the smaller one counts.
        uint32_t found = smaller(first_code, second_code);
        uint32_t ends = smaller(smaller(first_code, first_slot), smaller(second_code, second_slot));
        uint32_t slot, old;
        if (__builtin_expect(ends >= 4096, 0)) {
            int i = static_cast<int>(first);
            int step = i == 0 ? 1 : lzw_table_slots - i;
            while (slots[i] != 0 && (slots[i] ^ key) >= 4096) {
                i -= step;
                if (i < 0)
                    i += lzw_table_slots;
            }
            slot = static_cast<uint32_t>(i);
            old = slots[i];
            found = old ^ key;
        } else {
            uint32_t first_empty = opaque(0u - static_cast<uint32_t>(first_slot == 0));
            slot = second ^ ((first ^ second) & first_empty);
            old = second_slot ^ ((first_slot ^ second_slot) & first_empty);
        }
        uint32_t missed = found >= 4096;
        *code_out = static_cast<uint16_t>(prefix);
        code_out += missed;
        uint32_t add = missed & static_cast<uint32_t>(next_code <= lzw_last_entry);
        uint32_t add_mask = opaque(0u - add);
        slots[slot] = old ^ ((old ^ (key | next_code)) & add_mask);
        next_code += add;
        prefix = missed ? byte : found;
    }
    encoder->code_count = static_cast<std::size_t>(code_out - encoder->codes);
    encoder->prefix = static_cast<int>(prefix);
    encoder->next_code = static_cast<int>(next_code);
}

static void add_bytes(lzw_encoder *encoder, const unsigned char *bytes, std::size_t count)
{
    constexpr std::size_t room = sizeof encoder->codes / sizeof encoder->codes[0];
    while (count > 0) {
        // Every byte writes at most one code.
        if (encoder->code_count == room)
            pack_codes(encoder);
        std::size_t take = room - encoder->code_count;
        if (take > count)
            take = count;
        encode_run(encoder, bytes, take);
        bytes += take;
        count -= take;
    }
}

void lzw_add_bytes(const unsigned char *bytes, std::size_t count) { add_bytes(&default_encoder, bytes, count); }

void lzw_add_byte(int byte)
{
    unsigned char one = static_cast<unsigned char>(byte);
    add_bytes(&default_encoder, &one, 1);
}

void lzw_put_code(int code)
{
    pack_codes(&default_encoder);
    put_bits(&default_encoder, static_cast<uint32_t>(code));
}

static void end_topic(lzw_encoder *encoder)
{
    pack_codes(encoder);
    put_bits(encoder, static_cast<uint32_t>(encoder->prefix));
    put_bits(encoder, lzw_end_code);
    put_bits(encoder, lzw_flush_code);
    // The flush code's last four bits, when they are pending, are all zero.
    encoder->bits = 0;
    encoder->pending = 0;
    hand_over(encoder); // the output's position is now where the next topic begins
}

void lzw_end_topic() { end_topic(&default_encoder); }

int lzw_next_code() { return default_encoder.next_code; }

lzw_encoder *lzw_encoder_create()
{
    lzw_encoder *encoder = new (std::nothrow) lzw_encoder{};
    if (!encoder)
        return nullptr;
    encoder->slots = new (std::nothrow) uint32_t[lzw_table_slots];
    if (!encoder->slots) {
        delete encoder;
        return nullptr;
    }
    return encoder;
}

void lzw_encoder_destroy(lzw_encoder *encoder)
{
    if (!encoder)
        return;
    delete[] encoder->slots;
    delete encoder;
}

std::size_t lzw_stream_room(std::size_t length)
{
    // A topic of n bytes writes at most n + 1 codes (one for every byte
    // after the first, the last prefix, the end code): 12 bits each, the
    // last byte perhaps half filled by the flush code, then its zero byte.
    // That is at most 3 (n + 1) / 2 + 1, rounded up: never above n + n/2 + 3.
    return length + length / 2 + 3;
}

std::size_t lzw_encode_topic(lzw_encoder *encoder, const unsigned char *text, std::size_t length,
                             unsigned char *stream, std::size_t room)
{
    if (length == 0)
        return 0;
    encoder->output = nullptr;
    encoder->memory = stream;
    encoder->memory_room = room;
    encoder->memory_used = 0;
    encoder->memory_short = false;
    encoder->bits = 0;
    encoder->pending = 0;
    encoder->code_count = 0;
    encoder->staged_count = 0;
    begin_topic(encoder, text[0]);
    add_bytes(encoder, text + 1, length - 1);
    end_topic(encoder);
    encoder->memory = nullptr;
    return encoder->memory_short ? 0 : encoder->memory_used;
}

} // namespace qs
