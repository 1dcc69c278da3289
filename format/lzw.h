// The LZW code stream shared by the compiler and the viewer: 12-bit codes
// packed most significant bit first, a fresh string table for every topic, an
// end code and a flush code at the end of each topic's stream. This header
// holds the constants both sides use and the compiler's encoder; the
// encoder's inner workings, for tests, are in format/lzw_internal.h.
#pragma once
#include "format/build_context.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

constexpr int lzw_code_bits = 12;
constexpr int lzw_first_code = 256;   // 0-255 stand for single bytes
constexpr int lzw_last_entry = 4094;  // the table is full once this code is assigned
constexpr int lzw_end_code = 4095;    // ends a topic's stream
constexpr int lzw_flush_code = 0;     // written after the end code, never read as a code
constexpr int lzw_table_slots = 5021; // a prime: the encoder's open-addressing table

// ---- Encoder (compiler) ----
// Call order: lzw_encoder_open; per topic lzw_begin_topic, lzw_add_byte for
// every further byte, lzw_end_topic; finally lzw_encoder_close.

// Allocates the slot table from context's allocator and binds output. On
// failure reports "Fatal Error Allocating Table Space\n" as context says and
// returns false; the encoder stays closed. Opening an open encoder closes it
// first.
bool lzw_encoder_open(std::FILE *output, const build_context &context = build_defaults());
// Writes the codes still held, frees the slot table; the bit writer is left
// empty. Safe when not open.
void lzw_encoder_close();
// Fresh table; the first byte of the topic (0-255; only the low 8 bits are
// used) becomes the current prefix.
void lzw_begin_topic(int first_byte);
// One encoding step with the next byte (low 8 bits); writes a code when the
// string so far is not in the table.
void lzw_add_byte(int byte);
// lzw_add_byte for each byte of a run, at the speed of one loop.
void lzw_add_bytes(const unsigned char *bytes, std::size_t count);
// Writes the current prefix, the end code and the flush code, then drops the
// writer's pending bits: the stream ends on a byte boundary. Code bytes
// reach the output at the latest here or at lzw_encoder_close; write errors
// are left to the caller to find with ferror on the output.
void lzw_end_topic();

// ---- Encoders of their own (compiler, several threads) ----
// Every topic's stream stands alone (fresh table, byte boundaries at both
// ends), so topics can be compressed apart and their streams written in
// source order afterwards. Each encoder below has its own state, separate
// from the one the functions above work on, and compresses whole topics into
// memory; one thread uses one encoder at a time.
struct lzw_encoder;

// A new encoder, or nullptr when memory is short (nothing is printed: the
// caller still has the functions above). Not taken through the allocation
// seam, since its failure is never reported.
lzw_encoder *lzw_encoder_create();
// Frees an encoder of lzw_encoder_create; nullptr is ignored.
void lzw_encoder_destroy(lzw_encoder *encoder);
// The most bytes the stream of a topic of length text bytes can take.
std::size_t lzw_stream_room(std::size_t length);
// Compresses one whole topic, text[0] to text[length - 1], into stream: the
// very bytes lzw_begin_topic, lzw_add_byte for each further byte and
// lzw_end_topic would write. Returns the stream's length; 0 when length is 0
// or the stream does not fit room (never with lzw_stream_room(length)
// bytes), and then the stream's bytes are unspecified but none lies past room.
std::size_t lzw_encode_topic(lzw_encoder *encoder, const unsigned char *text, std::size_t length, unsigned char *stream,
                             std::size_t room);
// A topic for lzw_encode_two_topics: length bytes of text (at least one)
// into room bytes of stream.
struct lzw_topic_job {
    const unsigned char *text;
    std::size_t length;
    unsigned char *stream;
    std::size_t room;
};
// lzw_encode_topic for two topics at once, each with its own encoder, on the
// calling thread: the same streams, sooner, since the processor overlaps the
// two encoders' lookups. The streams' lengths go to *stream_a and *stream_b.
void lzw_encode_two_topics(lzw_encoder *a, const lzw_topic_job *job_a, lzw_encoder *b, const lzw_topic_job *job_b,
                           std::size_t *stream_a, std::size_t *stream_b);

} // namespace qs
