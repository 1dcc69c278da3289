#include "format/lzw.h"

#include "format/alloc_table.h"
#include "format/lzw_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qs {

// The dictionary is a table indexed directly by (next byte, prefix code):
// 256 columns of 4096 codes, byte major. The strings a topic looks up at
// about the same time end in the same few bytes and have prefixes assigned
// close together, so they share cache lines: this way round the lookups
// miss the first-level cache far less often than prefix major. An entry
// holds the string's code, 0 when the string is not in the table (no string
// gets a code below 256). Each new code's entry index is kept in entry_of, so that a fresh
// topic clears only the entries the last one wrote. The codes are the ones
// the hashed probe the encoder once searched with gives (the tests keep it,
// in tests/lzw_probe.cpp): which table finds a string does not change the
// codes.
constexpr std::size_t dictionary_entries = std::size_t{1} << (lzw_code_bits + 8);

// One encoder's whole state. The public functions without an encoder
// argument work on default_encoder, which writes to the help file; the
// encoders of lzw_encoder_create compress whole topics into memory. Topics
// are independent streams (fresh table, byte boundaries at both ends), so
// separate encoders can compress different topics at once, one thread each.
struct lzw_encoder {
    uint16_t *dictionary;                  // dictionary_entries codes
    uint32_t entry_of[1 << lzw_code_bits]; // code -> its dictionary entry, for codes below next_code
    std::FILE *output;                     // code bytes go here, or else into memory
    unsigned char *memory;                 // lzw_encode_topic's stream
    std::size_t memory_room;
    std::size_t memory_used;
    bool memory_short; // the stream did not fit memory_room
    int next_code;
    int prefix;
#if defined(QS_TESTING)
    uint32_t topic; // counts begin_topic calls, for the tests' probe
#endif
    uint32_t bits; // pending bits, top aligned; the rest zero
    int pending;   // pending bit count: 0 or 4 between codes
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
static const build_allocator *default_allocator; // where the default encoder's dictionary came from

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

static constexpr std::size_t dictionary_bytes = dictionary_entries * sizeof(uint16_t);

bool lzw_encoder_open(std::FILE *output, const build_context &context)
{
    lzw_encoder_close();
    default_encoder.dictionary = static_cast<uint16_t *>(context.allocator->get_table(dictionary_bytes));
    if (!default_encoder.dictionary) {
        lzw_encoder_close();
        build_report(context, "Fatal Error Allocating Table Space\n");
        return false;
    }
    default_allocator = context.allocator;
    default_encoder.next_code = lzw_first_code; // no entries to clear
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
    if (default_encoder.dictionary)
        default_allocator->free_table(default_encoder.dictionary, dictionary_bytes);
    default_encoder.dictionary = nullptr;
    default_allocator = nullptr;
    default_encoder.output = nullptr;
    default_encoder.bits = 0;
    default_encoder.pending = 0;
}

static void begin_topic(lzw_encoder *encoder, int first_byte)
{
    for (int code = lzw_first_code; code < encoder->next_code; ++code)
        encoder->dictionary[encoder->entry_of[code]] = 0;
    encoder->next_code = lzw_first_code;
    encoder->prefix = first_byte & 0xFF;
#if defined(QS_TESTING)
    ++encoder->topic;
#endif
}

void lzw_begin_topic(int first_byte) { begin_topic(&default_encoder, first_byte); }

// Hides a value from the optimizer, so that a select on it stays arithmetic
// and is not turned into a branch the processor would mispredict.
static inline uint32_t opaque(uint32_t value)
{
    asm("" : "+r"(value));
    return value;
}

// found when it is not zero, else otherwise: a conditional move, never a
// branch (compilers tend to make this select a branch, which the outcome of
// a dictionary lookup makes mispredicted half the time).
static inline uint32_t found_or(uint32_t found, uint32_t otherwise)
{
#if defined(__x86_64__) || defined(__i386__)
    asm("test %0, %0\n\tcmovz %1, %0" : "+r"(found) : "r"(otherwise) : "cc");
    return found;
#else
    return found | (otherwise & (0u - opaque(found == 0)));
#endif
}

// The encoder's state while it runs through bytes, held in registers.
struct run_state {
    uint16_t *dictionary;
    uint32_t *entry_of;
    uint16_t *code_out;
    uint32_t prefix;
    uint32_t next_code;
};

static inline run_state load_state(lzw_encoder *encoder)
{
    return {encoder->dictionary, encoder->entry_of, encoder->codes + encoder->code_count,
            static_cast<uint32_t>(encoder->prefix), static_cast<uint32_t>(encoder->next_code)};
}

static inline void store_state(lzw_encoder *encoder, const run_state &run)
{
    encoder->code_count = static_cast<std::size_t>(run.code_out - encoder->codes);
    encoder->prefix = static_cast<int>(run.prefix);
    encoder->next_code = static_cast<int>(run.next_code);
}

// Bytes the encoder can take before its table may fill: every byte adds at
// most one code. 0 once the table is full.
static inline std::size_t room_before_full(const run_state &run)
{
    return run.next_code <= static_cast<uint32_t>(lzw_last_entry) ? lzw_last_entry + 1 - run.next_code : 0;
}

// The encoding step, the compiler's inner loop: the string so far (prefix)
// and the next byte name one dictionary entry; found, it becomes the prefix;
// missing, the prefix's code is written, the string gets the next code while
// the table has room (full: it does not), and the byte starts a new prefix.
// Without branches on the outcome, which text makes hard to foresee: the
// loop's speed is the chain from one prefix through its entry's load to the
// next prefix, so that chain is kept to the load and a conditional move.
// Codes are collected here and packed into bytes later.
template <bool full> static inline void step(run_state &run, uint32_t byte)
{
    uint32_t entry = byte << lzw_code_bits | run.prefix;
    uint32_t found = run.dictionary[entry];
    uint32_t missed = found == 0;
    *run.code_out = static_cast<uint16_t>(run.prefix);
    run.code_out += missed;
    if (!full) {
        // found is 0 when a code is added: the entry gets next_code or keeps found.
        run.dictionary[entry] = static_cast<uint16_t>(found | (run.next_code & (0u - opaque(missed))));
        run.entry_of[run.next_code] = entry; // kept only once next_code is taken
        run.next_code += missed;
    }
    run.prefix = found_or(found, byte);
}

// count bytes through one encoder; its codes array has room for count codes.
static void encode_run(lzw_encoder *encoder, const unsigned char *bytes, std::size_t count)
{
    run_state run = load_state(encoder);
    const unsigned char *end = bytes + count;
    while (bytes < end) {
        std::size_t take = std::min(room_before_full(run), static_cast<std::size_t>(end - bytes));
        if (take == 0) {
            for (; bytes < end; ++bytes)
                step<true>(run, *bytes);
            break;
        }
        for (const unsigned char *stop = bytes + take; bytes < stop; ++bytes)
            step<false>(run, *bytes);
    }
    store_state(encoder, run);
}

// encode_run for two encoders at once, count bytes each, while neither table
// fills: the two chains of lookups do not wait for each other, so the
// processor overlaps them. Returns the bytes taken from each.
static std::size_t encode_two_runs(lzw_encoder *a, const unsigned char *bytes_a, lzw_encoder *b,
                                   const unsigned char *bytes_b, std::size_t count)
{
    run_state first = load_state(a), second = load_state(b);
    count = std::min({count, room_before_full(first), room_before_full(second)});
    for (std::size_t i = 0; i < count; ++i) {
        step<false>(first, bytes_a[i]);
        step<false>(second, bytes_b[i]);
    }
    store_state(a, first);
    store_state(b, second);
    return count;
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

lzw_encoder *lzw_encoder_create()
{
    lzw_encoder *encoder = new (std::nothrow) lzw_encoder{};
    if (!encoder)
        return nullptr;
    encoder->dictionary = static_cast<uint16_t *>(alloc_get_spare_table(dictionary_bytes));
    if (!encoder->dictionary) {
        delete encoder;
        return nullptr;
    }
    encoder->next_code = lzw_first_code;
    return encoder;
}

void lzw_encoder_destroy(lzw_encoder *encoder)
{
    if (!encoder)
        return;
    alloc_free_table(encoder->dictionary, dictionary_bytes);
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

// The encoder writes its next stream into room bytes at stream.
static void start_memory(lzw_encoder *encoder, unsigned char *stream, std::size_t room)
{
    encoder->output = nullptr;
    encoder->memory = stream;
    encoder->memory_room = room;
    encoder->memory_used = 0;
    encoder->memory_short = false;
    encoder->bits = 0;
    encoder->pending = 0;
    encoder->code_count = 0;
    encoder->staged_count = 0;
}

// Ends the topic and its stream: the stream's length, 0 when it did not fit.
static std::size_t end_memory(lzw_encoder *encoder)
{
    end_topic(encoder);
    encoder->memory = nullptr;
    return encoder->memory_short ? 0 : encoder->memory_used;
}

std::size_t lzw_encode_topic(lzw_encoder *encoder, const unsigned char *text, std::size_t length, unsigned char *stream,
                             std::size_t room)
{
    if (length == 0)
        return 0;
    start_memory(encoder, stream, room);
    begin_topic(encoder, text[0]);
    add_bytes(encoder, text + 1, length - 1);
    return end_memory(encoder);
}

void lzw_encode_two_topics(lzw_encoder *a, const lzw_topic_job *job_a, lzw_encoder *b, const lzw_topic_job *job_b,
                           std::size_t *stream_a, std::size_t *stream_b)
{
    start_memory(a, job_a->stream, job_a->room);
    start_memory(b, job_b->stream, job_b->room);
    begin_topic(a, job_a->text[0]);
    begin_topic(b, job_b->text[0]);
    const unsigned char *text_a = job_a->text + 1, *text_b = job_b->text + 1;
    std::size_t left_a = job_a->length - 1, left_b = job_b->length - 1;
    constexpr std::size_t room = sizeof a->codes / sizeof a->codes[0];
    while (left_a > 0 && left_b > 0) {
        if (a->code_count == room)
            pack_codes(a);
        if (b->code_count == room)
            pack_codes(b);
        std::size_t take = std::min({room - a->code_count, room - b->code_count, left_a, left_b});
        take = encode_two_runs(a, text_a, b, text_b, take);
        if (take == 0)
            break; // a table is full: each goes on alone
        text_a += take, left_a -= take;
        text_b += take, left_b -= take;
    }
    add_bytes(a, text_a, left_a);
    add_bytes(b, text_b, left_b);
    *stream_a = end_memory(a);
    *stream_b = end_memory(b);
}

#if defined(QS_TESTING)
// The tests' view of the default encoder (format/lzw_internal.h).
void lzw_put_code(int code)
{
    pack_codes(&default_encoder);
    put_bits(&default_encoder, static_cast<uint32_t>(code));
}

int lzw_next_code() { return default_encoder.next_code; }

uint32_t lzw_code_entry(int code) { return default_encoder.entry_of[code]; }

uint32_t lzw_topics_begun() { return default_encoder.topic; }
#endif

} // namespace qs
