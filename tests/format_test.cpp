// The help file format: LZW code streams to the byte, the slot probe, and the
// compiler's topic index written as the file's header; the characters beneath
// it: the link scanner, the UTF-8 codec and code page 437.
#include "format/alloc.h"
#include "format/cp437.h"
#include "format/link_scan.h"
#include "format/lzw.h"
#include "format/lzw_internal.h"
#include "format/markup.h"
#include "format/topic_index.h"
#include "format/unicode_width.h"
#include "format/utf8.h"
#include "lzw_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace qs;

using bytes = std::vector<unsigned char>;

// The flush and rewind are both needed: the file was last written to, and C allows reading from it
// only after a flush or a reposition. Reading starts at byte 0 wherever the writer stopped, and
// leaves the position at the end.
static bytes read_all(std::FILE *file)
{
    bytes out;
    std::fflush(file);
    std::rewind(file);
    // An int, so that a stored byte 0xFF is told apart from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

// Each text one topic, back to back, as the compile pass feeds them.
static bytes encode(const std::vector<std::string> &topics)
{
    // The caller keeps ownership of the file: lzw_encoder_close leaves it open, so it can still be
    // read back and is closed here.
    std::FILE *file = std::tmpfile();
    EXPECT_TRUE(lzw_encoder_open(file));
    for (const std::string &text : topics) {
        // The first byte only becomes the current prefix; no code comes of it until a later byte
        // breaks the match or the topic ends. Texts must not be empty: text[0] of an empty string
        // is a zero byte, which would be encoded as a topic of one byte.
        lzw_begin_topic(static_cast<unsigned char>(text[0]));
        for (std::size_t i = 1; i < text.size(); ++i)
            lzw_add_byte(static_cast<unsigned char>(text[i]));
        lzw_end_topic();
    }
    lzw_encoder_close();
    bytes out = read_all(file);
    std::fclose(file);
    return out;
}

// A plain reader of one stream: codes until the end code, expanded with a
// table that stops growing at 4094, as the viewer reads them.
struct decoded {
    std::string text;
    std::size_t length; // stream bytes, the flush byte included
    // The end code is not counted, so a full table shows as exactly lzw_last_entry.
    int highest_code;
};

// Rebuilds the encoder's table from the codes alone, one entry behind the encoder, since an
// entry's last byte is known only from the code after it. start is a byte offset, which works
// because topics begin on byte boundaries. The stream must hold an end code.
static decoded decode(const bytes &stream, std::size_t start = 0)
{
    // Sized for the codes 0 to 4094; the end code 4095 has no entry.
    std::vector<std::string> table(lzw_end_code);
    for (int i = 0; i < 256; ++i)
        table[i] = std::string(1, static_cast<char>(i));
    int next = lzw_first_code, highest = 0;
    std::size_t bit = start * 8;
    auto read_code = [&]() {
        // Codes are 12 bits, highest bit first, so two of them fill three bytes: 0x06 0x10 0x62
        // reads as 0x061, 0x062. at() throws when a stream lacks its end code, instead of reading
        // beyond the vector.
        int code = 0;
        for (int i = 0; i < 12; ++i, ++bit)
            code = (code << 1) | ((stream.at(bit / 8) >> (7 - bit % 8)) & 1);
        return code;
    };
    std::string text, previous;
    for (int code = read_code(); code != lzw_end_code; code = read_code()) {
        highest = std::max(highest, code);
        std::string entry;
        // A code equal to next names the entry that this very step will define. "aaaa" is 0x061,
        // 0x100, 0x061: at 0x100 the table still ends at 255, and the string can only be the
        // previous one plus its own first byte, "aa".
        if (code < next)
            entry = table[code];
        else
            entry = previous + previous[0]; // the string just being defined
        // The first code has nothing before it and defines no entry. Once 4094 is taken the table
        // stays as it is, in step with the encoder; growing further would give 4095, the end code,
        // a second meaning.
        if (!previous.empty() && next <= lzw_last_entry)
            table[next++] = previous + entry[0];
        text += entry;
        previous = entry;
    }
    // Rounds the code bits up to whole bytes and adds the flush byte. "abab" has four codes, 48
    // bits, so 6 + 1 = 7 bytes; "abab\n" has five, 60 bits, so 8 + 1 = 9.
    return {text, (bit + 7) / 8 + 1 - start, highest};
}

TEST(LzwStream, WorkedStreamsToTheByte)
{
    // "abab" by hand: a then b defines 256 as "ab" and writes 0x061; b then a defines 257 and
    // writes 0x062; "ab" is now found, so 0x100 is written, then 0xFFF and the flush byte. The
    // text with a zero byte needs its explicit length 3, or the string would stop at "a".
    struct {
        std::string text;
        bytes stream;
    } cases[] = {
        {"abab", {0x06, 0x10, 0x62, 0x10, 0x0F, 0xFF, 0x00}},
        {"abab\n", {0x06, 0x10, 0x62, 0x10, 0x00, 0x0A, 0xFF, 0xF0, 0x00}},
        {"aaaa", {0x06, 0x11, 0x00, 0x06, 0x1F, 0xFF, 0x00}},
        {"a", {0x06, 0x1F, 0xFF, 0x00}},
        {"\n", {0x00, 0xAF, 0xFF, 0x00}},
        {std::string("a\0b", 3), {0x06, 0x10, 0x00, 0x06, 0x2F, 0xFF, 0x00}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode({c.text}), c.stream) << "text of " << c.text.size() << " bytes";
}

TEST(LzwStream, TopicsFollowOneAnotherOnByteBoundaries)
{
    // The two topics of the 90-byte help file, in one encoder run.
    bytes expected = {0x06, 0x10, 0x62, 0x10, 0x00, 0x0A, 0xFF, 0xF0, 0x00,
                      0x06, 0x11, 0x00, 0x06, 0x10, 0x0A, 0xFF, 0xF0, 0x00};
    // Both topics have five codes counting the end code, so each takes 9 bytes. The second starts
    // with plain byte codes again and reuses 0x100 for "aa", which shows that the table was
    // emptied in between.
    EXPECT_EQ(encode({"abab\n", "aaaa\n"}), expected);
    // After an odd number of codes the writer still starts the next topic clean.
    EXPECT_EQ(encode({"abab", "abab"}),
              (bytes{0x06, 0x10, 0x62, 0x10, 0x0F, 0xFF, 0x00, 0x06, 0x10, 0x62, 0x10, 0x0F, 0xFF, 0x00}));
}

TEST(LzwStream, TableFillsAtLastEntryAndEncodingGoesOn)
{
    // Pseudo-random bytes meet new strings at almost every step, so the table
    // fills long before the end; the rest is written with the full table.
    std::string text;
    // A fixed seed gives the same text on each run. The unsigned arithmetic wraps at 32 bits by
    // definition, and the top byte is used because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 12345;
    for (int i = 0; i < 60000; ++i) {
        seed = seed * 1103515245 + 12345;
        text += static_cast<char>(seed >> 24);
    }
    // The short second topic shows that a full table is emptied again and that the next stream
    // starts where the first one's length says.
    bytes stream = encode({text, "after"});
    decoded first = decode(stream);
    EXPECT_EQ(first.text, text);
    // Reaching 4094 proves that the last entry is both defined and used.
    EXPECT_EQ(first.highest_code, lzw_last_entry);
    decoded second = decode(stream, first.length);
    EXPECT_EQ(second.text, "after");
    // The two lengths must account for the whole file, with no stray byte between or after the
    // streams.
    EXPECT_EQ(first.length + second.length, stream.size());

    // The same text again, now watching the table grow from outside: a byte that defines a string
    // raises lzw_next_code by one, and a byte that extends a match leaves it alone.
    std::FILE *file = std::tmpfile();
    ASSERT_TRUE(lzw_encoder_open(file));
    lzw_begin_topic(text[0]);
    int codes = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        int before = lzw_next_code();
        lzw_add_byte(static_cast<unsigned char>(text[i]));
        // One past the last entry is the resting value of a full table: 4095 is reached as a count
        // but not given to a string.
        EXPECT_LE(lzw_next_code(), lzw_last_entry + 1);
        codes += lzw_next_code() - before;
    }
    EXPECT_EQ(codes, lzw_last_entry - lzw_first_code + 1); // 3839 entries, no more
    lzw_end_topic();
    lzw_encoder_close();
    std::fclose(file);
}

TEST(LzwStream, RoundTripsTextWithStreamLengthOfCodes)
{
    std::string text;
    for (int line = 0; line < 400; ++line)
        text += "Line " + std::to_string(line) + " of ~LINKS~ and ~KEY\"shown\"~ text.\n";
    // In a run of one byte, nearly each code names the string just being defined ("a", "aa", "aaa"
    // and so on), so these two texts lean on the decoder's special case for almost the whole
    // stream.
    std::string zeros(5000, '\0');
    for (const std::string &t : {text, zeros, std::string(9000, 'a')}) {
        bytes stream = encode({t});
        decoded d = decode(stream);
        EXPECT_EQ(d.text, t);
        EXPECT_EQ(d.length, stream.size());
    }
}

// The encoder written out plainly, one step per byte, with its table as three
// parallel arrays: the model the fast encoder must match to the byte and slot.
struct plain_encoder {
    // -1 marks an empty slot. The other two arrays mean something only where this one holds a
    // code, which is why begin can reset this array alone and leave old values in them.
    std::vector<int> code = std::vector<int>(lzw_table_slots, -1);
    std::vector<int> prefix_of = std::vector<int>(lzw_table_slots, 0);
    std::vector<int> byte_of = std::vector<int>(lzw_table_slots, 0);
    // prefix is the code of the longest string matched so far and not yet written; add and end
    // write it.
    int next = lzw_first_code, prefix = 0;
    // Bits waiting to be written, held at the top of the word. Between calls of put there are
    // either 0 or 4 of them, as pending says.
    uint32_t bits = 0;
    int pending = 0;
    bytes out;

    // Gives the slot that holds the string (p, b), or the empty slot where it belongs; the caller
    // tells them apart by code[i]. With b up to 255 and p up to 4094 the first slot is at most
    // 4095, inside the table of 5021 slots.
    int find(int p, int b) const
    {
        int i = (b << 4) ^ p;
        // Stepping back by slots - i is the same as stepping forward by i, so the probe visits i,
        // 2i, 3i, modulo the table size. Slot 0 would give a step of the whole table and stay
        // where it is, hence the step of 1. As 5021 is prime, each step size reaches all slots,
        // and with at most 3839 of them taken the search ends.
        int step = i == 0 ? 1 : lzw_table_slots - i;
        while (code[i] != -1 && (prefix_of[i] != p || byte_of[i] != b)) {
            i -= step;
            if (i < 0)
                i += lzw_table_slots;
        }
        return i;
    }
    void put(int k)
    {
        // Places the 12 bits right below the pending ones. From an empty word, 0x061 becomes
        // 0x06100000: 0x06 goes out and 4 bits stay. Then 0x062 is shifted by 16, giving
        // 0x10620000, and 0x10 and 0x62 go out. Only the low 12 bits of k count.
        bits |= static_cast<uint32_t>(k & 0xFFF) << (20 - pending);
        for (pending += 12; pending >= 8; pending -= 8, bits <<= 8)
            out.push_back(static_cast<unsigned char>(bits >> 24));
    }
    void begin(int first)
    {
        // Empties the table but not the bit buffer: end has already cleared that.
        std::fill(code.begin(), code.end(), -1);
        next = lzw_first_code;
        prefix = first & 0xFF;
    }
    void add(int b)
    {
        int i = find(prefix, b);
        // A known string is only lengthened; nothing is written until the match breaks.
        if (code[i] != -1) {
            prefix = code[i];
            return;
        }
        // With a full table the string is left out but the rest of the step is the same, so
        // encoding goes on with the 3839 strings it has.
        if (next <= lzw_last_entry) {
            code[i] = next++;
            prefix_of[i] = prefix;
            byte_of[i] = b;
        }
        put(prefix);
        // The byte that broke the match is not part of the code just written; it starts the next
        // string.
        prefix = b;
    }
    void end()
    {
        // The flush code pushes the end code's last bits out. After an even number of codes it
        // yields one byte and 4 leftover bits; after an odd number it completes the half byte and
        // adds one more.
        put(prefix);
        put(lzw_end_code);
        put(lzw_flush_code);
        // The leftover half byte is dropped here, so the next topic starts on a byte boundary.
        bits = 0;
        pending = 0;
    }
};

// Texts that reach every path of the fast encoder: long probes, slot 0, a
// table that fills to 4094 and goes on, byte 0 and 255, runs of one byte.
static std::vector<std::string> varied_texts()
{
    std::vector<std::string> texts;
    uint32_t state = 12345;
    // The comma operator first advances the state, then returns it without its low 8 bits, whose
    // short periods would show up in the small remainders taken below.
    auto next_random = [&]() { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int alphabet : {1, 2, 3, 5, 16, 40, 95, 256}) {
        for (std::size_t length : {1u, 2u, 7u, 300u, 5000u, 40000u}) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i) {
                int c = static_cast<int>(next_random() % static_cast<uint32_t>(alphabet));
                // Alphabets of up to 5 give the bytes from 0 up, so zero bytes occur often; the
                // middle ones start at the blank, 95 covering ' ' to '~'; 256 gives any byte
                // value.
                text += static_cast<char>(alphabet == 256 ? c : alphabet <= 5 ? c : ' ' + c);
            }
            texts.push_back(text);
        }
    }
    std::string words;
    // The zero byte is built with an explicit length: as a plain literal it would be an empty
    // string. The remainder 9 below must match the number of entries here.
    const std::string vocabulary[] = {"the ", "topic ", "~LINK~ ", "help ", "\n", "window ", "a", std::string(1, '\0'),
                                      "zz "};
    while (words.size() < 200000)
        words += vocabulary[next_random() % 9];
    texts.push_back(words);
    // Long zero runs fill slot 0 and the strings built on it before ordinary text arrives in the
    // same table.
    std::string zeros_then_text(20000, '\0');
    zeros_then_text += words.substr(0, 20000);
    texts.push_back(zeros_then_text);
    // Prefix 512 with a blank (32 * 16 = 512) starts its probe at slot 0.
    std::string slot_zero;
    // Blanks come in pairs between changing letters and bytes, so many different prefixes meet a
    // blank. Code 512 is the 257th string entered, so the text must be long enough to get that
    // far.
    for (int i = 0; i < 3000; ++i)
        slot_zero += std::string("  ") + static_cast<char>('A' + i % 26) + static_cast<char>(' ' + i % 90);
    texts.push_back(slot_zero);
    return texts;
}

TEST(LzwEncoder, MatchesThePlainEncoderToTheByteAndSlot)
{
    std::vector<std::string> texts = varied_texts();
    // This encoder takes all texts in advance, giving the expected file for both feeds. The model
    // inside the loop runs beside the real encoder so that its table can be compared topic by
    // topic.
    plain_encoder plain;
    for (const std::string &text : texts) {
        plain.begin(static_cast<unsigned char>(text[0]));
        for (std::size_t i = 1; i < text.size(); ++i)
            plain.add(static_cast<unsigned char>(text[i]));
        plain.end();
    }
    // Fed whole, then in uneven runs with single bytes between.
    for (int feed = 0; feed < 2; ++feed) {
        std::FILE *file = std::tmpfile();
        ASSERT_TRUE(lzw_encoder_open(file));
        plain_encoder model;
        for (const std::string &text : texts) {
            const auto *data = reinterpret_cast<const unsigned char *>(text.data());
            lzw_begin_topic(data[0]);
            model.begin(data[0]);
            // Byte 0 went in with begin. run starts at 1, so in the second feed each text of two
            // bytes or more begins with a call for a single byte.
            std::size_t at = 1, run = 1;
            while (at < text.size()) {
                std::size_t take = feed == 0 ? text.size() - at : std::min(run, text.size() - at);
                if (take == 1)
                    lzw_add_byte(data[at]);
                else
                    lzw_add_bytes(data + at, take);
                for (std::size_t i = at; i < at + take; ++i)
                    model.add(data[i]);
                at += take;
                // Run lengths go 1, 8, 57, 400, 2801, 4611 and so on. The remainder keeps them
                // below 5000 and the added 1 keeps them from being 0, which would stop the loop
                // from advancing.
                run = run * 7 % 4999 + 1;
            }
            // Compared before lzw_end_topic, while both tables still hold the strings of this
            // text.
            ASSERT_EQ(lzw_next_code(), model.next);
            // Every string sits in its slot; a string that is not there
            // finds the empty slot where it would go.
            for (int slot = 0; slot < lzw_table_slots; ++slot) {
                if (model.code[slot] != -1) {
                    // Equal codes in the output would not show where the strings sit; this pins
                    // the probe order itself, collisions included.
                    ASSERT_EQ(lzw_find_slot(model.prefix_of[slot], model.byte_of[slot]), slot);
                }
            }
            // These pairs mix single bytes with table codes, some of them above what a short text
            // has defined, so searches for absent strings are covered as well.
            for (int p : {0, 32, 97, 255, 256, 300, 1000, 4000, 4094}) {
                for (int b : {0, 2, 10, 32, 101, 255}) {
                    ASSERT_EQ(lzw_find_slot(p, b), model.find(p, b)) << p << " " << b;
                }
            }
            lzw_end_topic();
            model.end();
        }
        lzw_encoder_close();
        bytes out = read_all(file);
        std::fclose(file);
        // An assertion on the size first, so that a wrong length is reported with its numbers
        // instead of as a bare mismatch.
        ASSERT_EQ(out.size(), plain.out.size());
        EXPECT_TRUE(out == plain.out);
    }
}

// Codes written with lzw_put_code between runs keep their place in the stream.
TEST(LzwEncoder, PutCodeBetweenRunsKeepsTheOrder)
{
    plain_encoder model;
    std::FILE *file = std::tmpfile();
    ASSERT_TRUE(lzw_encoder_open(file));
    std::string text;
    // Squares modulo 7 give only 0, 1, 2 and 4, so the text is a repeating pattern of a, b, c and
    // e and builds long matches that are likely to be open when a run ends.
    for (int i = 0; i < 9000; ++i)
        text += static_cast<char>('a' + i * i % 7);
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    lzw_begin_topic(data[0]);
    model.begin(data[0]);
    for (std::size_t at = 1; at < text.size(); at += 1000) {
        std::size_t take = std::min<std::size_t>(1000, text.size() - at);
        lzw_add_bytes(data + at, take);
        for (std::size_t i = at; i < at + take; ++i)
            model.add(data[i]);
        // The code goes out ahead of the string still being matched, which stays open and is
        // written later. The offsets run from 1 to 8001, beyond 12 bits, so this also expects the
        // high bits to be cut: 5001 is written as 905.
        lzw_put_code(static_cast<int>(at));
        model.put(static_cast<int>(at));
    }
    lzw_end_topic();
    model.end();
    lzw_encoder_close();
    EXPECT_TRUE(read_all(file) == model.out);
    // The bytes are read before this close, since a temporary file is gone once closed.
    std::fclose(file);
}

// Encoders of their own compress whole topics into memory, the same bytes as
// the default encoder writes, even two at a time on two threads.
TEST(LzwEncoder, OwnEncodersGiveThePlainStreamsOnTwoThreads)
{
    // Shared by both threads and only read by them, so it needs no lock.
    const std::vector<std::string> texts = varied_texts();
    std::vector<bytes> expected;
    for (const std::string &text : texts) {
        plain_encoder model;
        model.begin(static_cast<unsigned char>(text[0]));
        for (std::size_t i = 1; i < text.size(); ++i)
            model.add(static_cast<unsigned char>(text[i]));
        model.end();
        expected.push_back(model.out);
    }
    // Sized before the threads start: each then assigns to elements of its own, and the vector
    // itself does not move.
    std::vector<bytes> got(texts.size());
    auto compress_every_other = [&](std::size_t first) {
        // One encoder for each thread, reused for all its topics, so a table or bit left over from
        // one topic would show in the next.
        lzw_encoder *encoder = lzw_encoder_create();
        ASSERT_NE(encoder, nullptr);
        for (std::size_t t = first; t < texts.size(); t += 2) {
            const auto *text = reinterpret_cast<const unsigned char *>(texts[t].data());
            std::size_t room = lzw_stream_room(texts[t].size());
            // The 16 bytes beyond the room are a guard: the encoder is told only about room, and a
            // changed 0xEE shows a write past it.
            bytes stream(room + 16, 0xEE);
            std::size_t length = lzw_encode_topic(encoder, text, texts[t].size(), stream.data(), room);
            EXPECT_LE(length, room);
            EXPECT_TRUE(std::all_of(stream.begin() + static_cast<long>(room), stream.end(),
                                    [](unsigned char b) { return b == 0xEE; }));
            // Trimmed to the bytes really written, so that the comparison covers the length too.
            stream.resize(length);
            got[t] = stream;
        }
        lzw_encoder_destroy(encoder);
    };
    // The second thread takes the odd texts and this one the even ones. A failed assertion inside
    // the lambda only leaves the lambda, so the join below is still reached; destroying a thread
    // that was not joined would end the program.
    std::thread other(compress_every_other, 1);
    compress_every_other(0);
    other.join();
    for (std::size_t t = 0; t < texts.size(); ++t)
        EXPECT_TRUE(got[t] == expected[t]) << "text " << t << " of " << texts[t].size() << " bytes";

    // The worst case: every byte a new string, the table full and beyond.
    std::string worst;
    // The product and quotient bind tighter than ^. As 7 is odd, i * 7 runs through all 256 byte
    // values before it repeats, and the block number i / 256 shuffles their order in the next
    // block, so matches stay short.
    for (int i = 0; i < 70000; ++i)
        worst += static_cast<char>(i * 7 % 256 ^ i / 256);
    lzw_encoder *encoder = lzw_encoder_create();
    ASSERT_NE(encoder, nullptr);
    // No guard here: the buffer is exactly the promised room, so the call succeeds only if
    // lzw_stream_room is enough for this text.
    bytes stream(lzw_stream_room(worst.size()));
    const auto *text = reinterpret_cast<const unsigned char *>(worst.data());
    EXPECT_EQ(lzw_encode_topic(encoder, text, worst.size(), stream.data(), stream.size()), encode({worst}).size());
    // Too little room: 0, and nothing written past it.
    for (std::size_t room : {0u, 3u, 100u}) {
        // All three rooms are far too small for this text. The buffer is larger than the room
        // passed on, so an overrun lands in the guard bytes and can be seen.
        bytes small(room + 16, 0xEE);
        EXPECT_EQ(lzw_encode_topic(encoder, text, worst.size(), small.data(), room), 0u) << room;
        EXPECT_TRUE(std::all_of(small.begin() + static_cast<long>(room), small.end(),
                                [](unsigned char b) { return b == 0xEE; }));
    }
    // An empty topic gives 0 as well: there is no first byte to begin with.
    EXPECT_EQ(lzw_encode_topic(encoder, text, 0, stream.data(), stream.size()), 0u);
    // A one-byte topic is the shortest stream.
    EXPECT_EQ(lzw_encode_topic(encoder, text, 1, stream.data(), lzw_stream_room(1)), 4u);
    lzw_encoder_destroy(encoder);
    // Destroying a null encoder must be accepted and do nothing.
    lzw_encoder_destroy(nullptr);
}

// Two topics compressed at once give each its plain stream, whichever is
// longer, whichever fills its table first, and one byte long.
TEST(LzwEncoder, TwoTopicsAtOnceGiveThePlainStreams)
{
    std::vector<std::string> texts = varied_texts();
    std::string full; // every byte a new string: the table fills, then goes on full
    for (int i = 0; i < 70000; ++i)
        full += static_cast<char>(i * 7 % 256 ^ i / 256);
    texts.push_back(full);
    texts.push_back("x");
    // A new model for each text, so the expected stream stands alone and starts with an empty
    // table and no pending bits.
    auto plain = [](const std::string &text) {
        plain_encoder model;
        model.begin(static_cast<unsigned char>(text[0]));
        for (std::size_t i = 1; i < text.size(); ++i)
            model.add(static_cast<unsigned char>(text[i]));
        model.end();
        return model.out;
    };
    // Each topic needs an encoder of its own, as both are in progress at once. The pair is kept
    // for all rounds, so the state left by one pair must not reach the next.
    lzw_encoder *a = lzw_encoder_create(), *b = lzw_encoder_create();
    ASSERT_TRUE(a && b);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each text is paired with itself, with its mirror from the other end of the list and with
        // its neighbour, wrapping at the end. The mirror puts the one-byte "x" beside the first
        // text, also one byte, and the long full-table text beside a short one, so either side may
        // finish first.
        for (std::size_t k : {i, texts.size() - 1 - i, (i + 1) % texts.size()}) {
            const std::string &x = texts[i], &y = texts[k];
            bytes stream_x(lzw_stream_room(x.size())), stream_y(lzw_stream_room(y.size()));
            // A job holds pointers only: the text and the stream buffer must outlive the call, and
            // the buffer's size is the limit for writing.
            lzw_topic_job job_x = {reinterpret_cast<const unsigned char *>(x.data()), x.size(), stream_x.data(),
                                   stream_x.size()};
            lzw_topic_job job_y = {reinterpret_cast<const unsigned char *>(y.data()), y.size(), stream_y.data(),
                                   stream_y.size()};
            std::size_t length_x = 0, length_y = 0;
            lzw_encode_two_topics(a, &job_x, b, &job_y, &length_x, &length_y);
            // The buffers have the size of the upper bound; cut to the returned lengths they can
            // be compared whole.
            stream_x.resize(length_x);
            stream_y.resize(length_y);
            EXPECT_TRUE(stream_x == plain(x)) << "texts " << i << " and " << k;
            EXPECT_TRUE(stream_y == plain(y)) << "texts " << i << " and " << k;
        }
    }
    lzw_encoder_destroy(a);
    lzw_encoder_destroy(b);
}

TEST(LzwProbe, VisitsMultiplesOfTheStartSlot)
{
    std::FILE *file = std::tmpfile();
    ASSERT_TRUE(lzw_encoder_open(file));
    lzw_begin_topic('a');
    // The table holds no strings yet, so the search stops at the start slot: 97 * 16 = 1552, and
    // 1552 ^ 97 = 1649. For (256, 16) the two halves are equal and cancel to 0.
    EXPECT_EQ(lzw_find_slot(97, 97), 1649);
    EXPECT_EQ(lzw_find_slot(256, 16), 0);
    // "Qb" lands in slot 1649 (81 ^ 98 * 16 = 1649), so (97, 97) moves on by 1649.
    lzw_begin_topic('Q');
    // The topic's first byte is the prefix, so this enters the pair (81, 98).
    lzw_add_byte('b');
    EXPECT_EQ(lzw_find_slot(81, 'b'), 1649);
    // The slot is taken by another string, so the search steps back by 5021 - 1649 = 3372, to
    // -1723, which wraps to 3298, twice 1649.
    EXPECT_EQ(lzw_find_slot(97, 97), 3298);
    // Byte 0 after byte 0 takes slot 0; from slot 0 the probe walks down.
    lzw_begin_topic(0);
    lzw_add_byte(0);
    // The string is found where it was entered; (256, 16) starts at the same slot, sees a
    // different string and steps from 0 to -1, which wraps to 5020.
    EXPECT_EQ(lzw_find_slot(0, 0), 0);
    EXPECT_EQ(lzw_find_slot(256, 16), 5020);
    lzw_end_topic();
    lzw_encoder_close();
    std::fclose(file);
}

TEST(LzwEncoder, TableAllocationFailureIsReportedAndLeavesNothing)
{
    // The slot table is the encoder's one allocation.
    for (int fail_at = 0; fail_at < 1; ++fail_at) {
        alloc_fail_after(fail_at);
        // The message goes to stdout, and stdout is also the output file here, so an exact match
        // shows that no stream bytes were written either.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lzw_encoder_open(stdout));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal Error Allocating Table Space\n");
        // -1 turns the injected failure off; left on, it would reach the tests that follow.
        alloc_fail_after(-1);
    }
}

// The index is one list for the whole process, so it is emptied before each test and after it;
// otherwise names would pass from one test to the next.
class TopicIndex : public testing::Test {
protected:
    void SetUp() override { topic_index_clear(); }
    void TearDown() override
    {
        topic_index_clear();
        // Done here as well as in the tests, so that a test left early by a failed assertion does
        // not leave allocations failing.
        alloc_fail_after(-1);
    }
};

// Builds one expected record: the name padded with zeros to 20 bytes, then the offset in 4 bytes,
// lowest first, so 0x12345678 is stored as 78 56 34 12. Names of more than 19 characters would
// lose the zero that ends them.
static bytes record(const std::string &name, uint32_t offset)
{
    bytes r(topic_record_size, 0);
    std::copy(name.begin(), name.end(), r.begin());
    for (int i = 0; i < 4; ++i)
        r[20 + i] = static_cast<unsigned char>(offset >> (8 * i));
    return r;
}

TEST_F(TopicIndex, WritesRecordsInSourceOrderThenTheTerminator)
{
    std::FILE *file = std::tmpfile();
    std::fputs(std::string(200, 'x').c_str(), file); // the header area is rewritten in place
    ASSERT_TRUE(topic_index_add("index\n", 72));
    ASSERT_TRUE(topic_index_add("Setup\n", 81));
    ASSERT_TRUE(topic_index_add("_default", 0x12345678));
    ASSERT_TRUE(topic_index_add("abcdefghijklmnopqrstuvwxyz\n", 1)); // cut to 19 characters
    ASSERT_TRUE(topic_index_add("\xE4z~\n\n", 2));                   // only a-z change; one line feed dropped
    // Each of the two line feeds could be taken for the line's end; only the last is dropped. The
    // byte 0xE4 stays as it is, since changing the case by locale would alter names in other code
    // pages.
    EXPECT_STREQ(topic_index_newest()->name, "\xE4Z~\n");
    ASSERT_TRUE(topic_index_write(file));
    // Writing consumes the index, so the next compile starts with an empty one.
    EXPECT_EQ(topic_index_newest(), nullptr);

    bytes expected;
    // Topics stand in the order they were added, though the newest is the one at hand in the list.
    // The record with an empty name ends the index.
    for (const bytes &r : {record("INDEX", 72), record("SETUP", 81), record("_DEFAULT", 0x12345678),
                           record("ABCDEFGHIJKLMNOPQRS", 1), record("\xE4Z~\n", 2), record("", 0)})
        expected.insert(expected.end(), r.begin(), r.end());
    bytes written = read_all(file);
    ASSERT_EQ(written.size(), 200u);
    // Five topics and the terminator make 6 * 24 = 144 bytes. They replace the start of the file,
    // though its position was at the end, and byte 144 shows that nothing beyond was touched.
    EXPECT_EQ(bytes(written.begin(), written.begin() + 144), expected);
    EXPECT_EQ(written[144], 'x');
    std::fclose(file);
}

TEST_F(TopicIndex, UnicodeKindMarksTheTerminatorOffsetOnly)
{
    std::FILE *file = std::tmpfile();
    // 48 is where the first topic of a one-topic file would start: one record and the terminator,
    // 24 bytes each.
    ASSERT_TRUE(topic_index_add("INDEX\n", 48));
    ASSERT_TRUE(topic_index_write(file, build_defaults(), text_kind::unicode));
    bytes expected = record("INDEX", 48);
    bytes terminator = record("", 0);
    std::copy(unicode_mark, unicode_mark + 4, terminator.begin() + 20);
    expected.insert(expected.end(), terminator.begin(), terminator.end());
    bytes written = read_all(file);
    EXPECT_EQ(written, expected);
    // The terminator starts at 24 and its offset field at 24 + 20 = 44. As its name is empty, that
    // offset is not needed to find a topic and can carry the mark.
    EXPECT_EQ(std::string(written.begin() + 44, written.end()), "UTF8");
    EXPECT_EQ(text_kind_of(written.data() + 44), text_kind::unicode);
    // An ordinary offset field, here 48, must not be taken for the mark.
    EXPECT_EQ(text_kind_of(written.data() + 20), text_kind::cp437);
    std::fclose(file);
}

TEST_F(TopicIndex, AllocationFailuresAreReportedAndChangeNothing)
{
    ASSERT_TRUE(topic_index_add("ONE", 48));
    // 0 makes the very next allocation fail. Capturing starts afterwards, so the armed failure
    // must be met inside topic_index_add.
    alloc_fail_after(0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(topic_index_add("TWO", 60));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to Allocate Table Space\n");
    // The old entry is still the newest and has no neighbour: the failed one was not linked in
    // halfway.
    EXPECT_STREQ(topic_index_newest()->name, "ONE");
    EXPECT_EQ(topic_index_newest()->next, nullptr);

    // The terminator record cannot be had either: nothing is written, the index is emptied.
    std::FILE *file = std::tmpfile();
    alloc_fail_after(0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(topic_index_write(file));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to Allocate Table Space\n");
    EXPECT_EQ(topic_index_newest(), nullptr);
    // The terminator must be had before the first record is written, or a header without an end
    // would be left in the file.
    EXPECT_TRUE(read_all(file).empty());
    std::fclose(file);
}

TEST_F(TopicIndex, FailedHeaderWriteIsReportedAndEmptiesTheIndex)
{
    // On Linux this device opens normally and refuses data with "no space left". With only 48
    // bytes to write, stdio may keep them in its buffer and report success, so the failure is seen
    // only if the header is flushed and the result looked at.
    std::FILE *full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(topic_index_add("ONE", 48));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(topic_index_write(full));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error Writing Header\n");
    // A failed write empties the index just as a successful one does.
    EXPECT_EQ(topic_index_newest(), nullptr);
    std::fclose(full);
}

TEST(Markup, CharacterClassesIgnoreTheLocale)
{
    // The expected classes are spelled out for ASCII instead of calling isspace and isalnum, whose
    // answers for bytes from 128 up depend on the locale. Here those bytes belong to neither
    // class.
    for (int c = 0; c < 256; ++c) {
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(markup_is_space(c), space) << c;
        EXPECT_EQ(markup_is_alnum(c), alnum) << c;
    }
}

// ---- The link scanner ----

// Where each mark of a scan stands, as offsets into the line (-1: none).
struct link_offsets {
    // The members are filled by position, both in the table of cases and in offsets_of, so their
    // order must stay the same in all three places.
    link_state state;
    int tilde, keyword_mark, keyword_end, quote, closing_quote, plain_tilde, closing_tilde, shown, shown_end;
    bool quote_after_plain_link;
};

// Turns pointers into offsets, so that scans of bytes and of code points can be held against the
// same expected numbers.
template <class Char> static link_offsets offsets_of(const Char *line, const link_marks<Char> &m)
{
    auto at = [line](const Char *p) { return p ? static_cast<int>(p - line) : -1; };
    return {m.state,     at(m.tilde),         at(m.keyword_mark),        at(m.keyword_end),
            at(m.quote), at(m.closing_quote), at(m.plain_tilde),         at(m.closing_tilde),
            at(m.shown), at(m.shown_end),     m.quote_after_plain_link()};
}

// Comparing these strings instead of the structs makes a failure show all marks by name.
static std::string describe(const link_offsets &o)
{
    return "state " + std::to_string(static_cast<int>(o.state)) + " tilde " + std::to_string(o.tilde) + " mark " +
           std::to_string(o.keyword_mark) + " keyword end " + std::to_string(o.keyword_end) + " quote " +
           std::to_string(o.quote) + " closing quote " + std::to_string(o.closing_quote) + " plain tilde " +
           std::to_string(o.plain_tilde) + " closing tilde " + std::to_string(o.closing_tilde) + " shown " +
           std::to_string(o.shown) + "-" + std::to_string(o.shown_end) +
           (o.quote_after_plain_link ? " quote after plain link" : "");
}

TEST(LinkScan, MarksOfTheFirstLink)
{
    using enum link_state;
    const int n = -1;
    struct {
        std::string line;
        // Order: tilde, keyword mark, keyword end, quote, closing quote, plain tilde, closing
        // tilde, shown start and end. In ~KEY "text"~ the keyword mark is the quote at 5 but the
        // keyword ends at the blank at 4; the shown text is 6 to 10, its end being the closing
        // quote. Ends are one past the last character.
        link_offsets expected;
    } cases[] = {
        {"no link here", {none, n, n, n, n, n, n, n, n, n, false}},
        {"", {none, n, n, n, n, n, n, n, n, n, false}},
        // Plain links: the keyword is the shown text.
        {"see ~KEY~ now", {complete, 4, 8, 8, n, n, 8, 8, 5, 8, false}},
        {"~~", {complete, 0, 1, 1, n, n, 1, 1, 1, 1, false}},
        {"~A~B~", {complete, 0, 2, 2, n, n, 2, 2, 1, 2, false}},
        // Shown texts; a blank before the quote ends the viewer's keyword.
        {"~KEY\"text\"~", {complete, 0, 4, 4, 4, 9, 10, 10, 5, 9, false}},
        {"~KEY \"text\"~", {complete, 0, 5, 4, 5, 10, 11, 11, 6, 10, false}},
        {"~A\tB\"x\"~", {complete, 0, 4, 2, 4, 6, 7, 7, 5, 6, false}},
        {"~K\"\"~", {complete, 0, 2, 2, 2, 3, 4, 4, 3, 3, false}},
        // A tilde in a shown text is text; the link closes after the quote.
        {"x~A\"a~b\"~y", {complete, 1, 3, 3, 3, 7, 5, 8, 4, 7, false}},
        // What stands between the closing quote and the closing tilde.
        {"~K\"t\" junk~", {complete, 0, 2, 2, 2, 4, 10, 10, 3, 4, false}},
        // Missing marks.
        {"~KEY", {no_closing_tilde, 0, 4, 4, n, n, n, n, 1, n, false}},
        {"a ~", {no_closing_tilde, 2, 3, 3, n, n, n, n, 3, n, false}},
        {"~KEY\"text", {no_closing_quote, 0, 4, 4, 4, n, n, n, 5, n, false}},
        {"~KEY\"text\"", {no_closing_tilde, 0, 4, 4, 4, 9, n, n, 5, 9, false}},
        {"~KEY\"te~xt", {no_closing_quote, 0, 4, 4, 4, n, 7, n, 5, n, false}},
        // The rule of the first quote: a quote after a plain link's tilde
        // opens its shown text; the viewer's keyword runs on to a blank.
        {"~A~ \"q\"", {no_closing_tilde, 0, 2, 3, 4, 6, 2, n, 5, 6, true}},
        {"~A~ \"q\"~", {complete, 0, 2, 3, 4, 6, 2, 7, 5, 6, true}},
        {"~A~B\"q\"~", {complete, 0, 2, 4, 4, 6, 2, 7, 5, 6, true}},
        {"~A~ x \"q\" ~B~", {complete, 0, 2, 3, 6, 8, 2, 10, 7, 8, true}},
        // A zero byte is a character like any other.
        {std::string("~A\0B~", 5), {complete, 0, 4, 4, n, n, 4, 4, 1, 4, false}},
        {std::string("~\0\"x\"~", 6), {complete, 0, 2, 2, 2, 4, 5, 5, 3, 4, false}},
    };
    for (const auto &c : cases) {
        const char *line = c.line.data();
        // The length comes from the string, not from a terminating zero, so lines with zero bytes
        // are scanned to their real end.
        link_offsets got = offsets_of(line, link_scan(line, line + c.line.size()));
        EXPECT_EQ(describe(got), describe(c.expected)) << "line: " << c.line;
        // Code points scan as bytes do.
        std::u32string wide(c.line.begin(), c.line.end());
        link_offsets wide_got = offsets_of(wide.data(), link_scan(wide.data(), wide.data() + wide.size()));
        EXPECT_EQ(describe(wide_got), describe(c.expected)) << "line (code points): " << c.line;
    }
}

TEST(LinkScan, LinkAfterLinkAndTheRangeEnd)
{
    // (A plain link before this quoted one would take its quote: see above.)
    std::string line = "a ~D\"e\"~ c ~B~ f ~G";
    const char *p = line.data(), *end = p + line.size();
    std::vector<std::string> shown;
    link_marks<char> link;
    while ((link = link_scan(p, end)).state == link_state::complete) {
        shown.emplace_back(link.shown, link.shown_end);
        // Scanning must go on behind the closing tilde: started on it, the next scan would take it
        // for the opening tilde of a link.
        p = link.closing_tilde + 1;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"e", "B"}));
    EXPECT_EQ(link.state, link_state::no_closing_tilde);
    // The unfinished link still reports where it opens: two characters before the end, at the
    // tilde of "~G".
    EXPECT_EQ(link.tilde, line.data() + line.size() - 2);
    // Nothing past the end of the range is read.
    std::string cut = "~A~";
    // The closing tilde exists in memory but lies outside the range, so a scan that looked one
    // character too far would report a complete link.
    EXPECT_EQ(link_scan(cut.data(), cut.data() + 2).state, link_state::no_closing_tilde);
    EXPECT_EQ(link_scan(cut.data(), cut.data()).state, link_state::none);
    std::string quoted = "~A\"b\"~";
    // Four characters end just before the closing quote, five just after it, so each cut leaves a
    // different mark missing.
    EXPECT_EQ(link_scan(quoted.data(), quoted.data() + 4).state, link_state::no_closing_quote);
    EXPECT_EQ(link_scan(quoted.data(), quoted.data() + 5).state, link_state::no_closing_tilde);
}

// ---- The UTF-8 codec ----

struct utf8_case {
    std::string bytes;
    utf8_status status;
    // How many bytes the step takes. For invalid it is the bytes before the one that does not fit,
    // but at least 1, so a reader can move on; for incomplete it is all bytes there are.
    int length;
    uint32_t code_point; // complete and bad_value
};

static const utf8_case utf8_cases[] = {
    {"A", utf8_status::complete, 1, 0x41},
    {std::string(1, '\0'), utf8_status::complete, 1, 0},
    {"\x7F", utf8_status::complete, 1, 0x7F},
    {"\xC2\x80", utf8_status::complete, 2, 0x80},
    {"\xC3\xA9", utf8_status::complete, 2, 0xE9},
    {"\xDF\xBF", utf8_status::complete, 2, 0x7FF},
    {"\xE0\xA0\x80", utf8_status::complete, 3, 0x800},
    {"\xE2\x82\xAC", utf8_status::complete, 3, 0x20AC},
    {"\xED\x9F\xBF", utf8_status::complete, 3, 0xD7FF},
    {"\xEE\x80\x80", utf8_status::complete, 3, 0xE000},
    {"\xEF\xBB\xBF", utf8_status::complete, 3, 0xFEFF},
    {"\xF0\x90\x80\x80", utf8_status::complete, 4, 0x10000},
    {"\xF0\x9F\x98\x80", utf8_status::complete, 4, 0x1F600},
    {"\xF4\x8F\xBF\xBF", utf8_status::complete, 4, 0x10FFFF},
    // Bytes that cannot begin a character.
    {"\x80", utf8_status::invalid, 1, 0},
    {"\xBF", utf8_status::invalid, 1, 0},
    {"\xC0\xAF", utf8_status::invalid, 1, 0},
    {"\xC1\xBF", utf8_status::invalid, 1, 0},
    {"\xF5\x80\x80\x80", utf8_status::invalid, 1, 0},
    {"\xFF", utf8_status::invalid, 1, 0},
    // A byte that cannot continue: the bytes before it.
    {"\xC3"
     "A",
     utf8_status::invalid, 1, 0},
    {"\xE2\x41", utf8_status::invalid, 1, 0},
    {"\xE2\x82\x41", utf8_status::invalid, 2, 0},
    {"\xE2\x82\xC3\xA9", utf8_status::invalid, 2, 0},
    {"\xF0\x9F\x98\x41", utf8_status::invalid, 3, 0},
    {"\xF0\x9F\x98\xF0", utf8_status::invalid, 3, 0},
    // Well formed, but overlong, a surrogate or beyond U+10FFFF.
    {"\xE0\x80\xAF", utf8_status::bad_value, 3, 0x2F},
    {"\xE0\x83\x87", utf8_status::bad_value, 3, 0xC7},
    {"\xE0\x9F\xBF", utf8_status::bad_value, 3, 0x7FF},
    {"\xF0\x80\x80\xAF", utf8_status::bad_value, 4, 0x2F},
    {"\xF0\x8F\xBF\xBF", utf8_status::bad_value, 4, 0xFFFF},
    {"\xED\xA0\x80", utf8_status::bad_value, 3, 0xD800},
    {"\xED\xBF\xBF", utf8_status::bad_value, 3, 0xDFFF},
    {"\xF4\x90\x80\x80", utf8_status::bad_value, 4, 0x110000},
    // Cut by the end: every byte there fits so far (checked before the value).
    {"\xC3", utf8_status::incomplete, 1, 0},
    {"\xE2", utf8_status::incomplete, 1, 0},
    {"\xE2\x82", utf8_status::incomplete, 2, 0},
    {"\xE0\x80", utf8_status::incomplete, 2, 0},
    {"\xED\xA0", utf8_status::incomplete, 2, 0},
    {"\xF0\x9F\x98", utf8_status::incomplete, 3, 0},
    {"\xF4\x90", utf8_status::incomplete, 2, 0},
};

// An overload for UTF-8 text, apart from the one above that reads a code stream.
static utf8_step decode(const std::string &bytes)
{
    return utf8_decode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

TEST(Utf8, DecodeStepSaysCompleteBadValueInvalidOrIncomplete)
{
    for (const utf8_case &c : utf8_cases) {
        utf8_step step = decode(c.bytes);
        EXPECT_EQ(step.status, c.status) << "case " << &c - utf8_cases;
        EXPECT_EQ(step.length, c.length) << "case " << &c - utf8_cases;
        // For the other two statuses the table's 0 is only a filler and is not compared.
        if (c.status == utf8_status::complete || c.status == utf8_status::bad_value) {
            EXPECT_EQ(step.code_point, c.code_point) << "case " << &c - utf8_cases;
        }
        // Bytes after the character change nothing but a cut.
        if (c.status != utf8_status::incomplete) {
            // Cut sequences are left out, because the added continuation bytes could complete
            // them: E2 82 followed by 80 is a whole character.
            utf8_step more = decode(c.bytes + "\x80\x80\x80");
            EXPECT_EQ(more.status, c.status) << "case " << &c - utf8_cases;
            EXPECT_EQ(more.length, c.length) << "case " << &c - utf8_cases;
        }
    }
}

// Decodes bytes as a stream: each step on what has come so far, waiting for
// more bytes while the step is incomplete, taking a character's length or an
// invalid step's length. chunk: the bytes handed over at a time (0: all).
static std::string decode_stream(const std::string &bytes, std::size_t chunk)
{
    // held keeps the bytes not yet taken, so a character split between two chunks is decoded again
    // from its first byte.
    std::string events, held;
    auto step_all = [&](bool last) {
        while (!held.empty()) {
            utf8_step step = decode(held);
            // Waits for the rest of the character. In the last round nothing more will come, so
            // the cut sequence is recorded as incomplete and taken off.
            if (step.status == utf8_status::incomplete && !last)
                return;
            events += std::to_string(static_cast<int>(step.status)) + ":" + std::to_string(step.length) + ":" +
                      std::to_string(step.status == utf8_status::complete ? step.code_point : 0) + " ";
            // The loop ends only because each step takes at least one byte, invalid ones included.
            held.erase(0, step.length);
        }
    };
    // A chunk of 0 stands for the full length, giving a single round; empty input makes no round
    // at all.
    for (std::size_t i = 0; i < bytes.size(); i += chunk ? chunk : bytes.size()) {
        held += bytes.substr(i, chunk ? chunk : bytes.size());
        step_all(false);
    }
    step_all(true);
    return events;
}

TEST(Utf8, StreamFedWholeOrByteByByteDecodesAlike)
{
    std::string all;
    // The "x" turns a cut sequence into one broken by a byte that does not fit, so inside the
    // stream those cases come out as invalid. Only the two bytes added at the end stay incomplete.
    for (const utf8_case &c : utf8_cases)
        all += c.bytes + "x";
    all += "\xE2\x82"; // cut at the very end
    std::string whole = decode_stream(all, 0);
    EXPECT_EQ(decode_stream(all, 1), whole);
    // Chunks of 1, 2 and 3 bytes are shorter than the longest character, so the splits fall at
    // different places inside characters.
    EXPECT_EQ(decode_stream(all, 2), whole);
    EXPECT_EQ(decode_stream(all, 3), whole);
    // Each case alone too, and its steps are those of the table.
    for (const utf8_case &c : utf8_cases) {
        std::string alone = decode_stream(c.bytes, 0);
        EXPECT_EQ(decode_stream(c.bytes, 1), alone) << "case " << &c - utf8_cases;
        std::string first = std::to_string(static_cast<int>(c.status)) + ":" + std::to_string(c.length) + ":" +
                            std::to_string(c.status == utf8_status::complete ? c.code_point : 0) + " ";
        // Only the start is compared, since some cases go on after their first step: C0 AF gives
        // two invalid steps of one byte each.
        EXPECT_EQ(alone.substr(0, first.size()), first) << "case " << &c - utf8_cases;
    }
}

TEST(Utf8, EncodeRoundTripsEveryScalarValue)
{
    const std::string lengths[] = {"\x41", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const uint32_t code_points[] = {0x41, 0xE9, 0x20AC, 0x1F600};
    for (int i = 0; i < 4; ++i) {
        char bytes[utf8_max_length];
        int n = utf8_encode(code_points[i], bytes);
        // The length comes from the return value: the buffer has room for the longest character
        // but not for a terminating zero.
        EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(n)), lengths[i]);
    }
    for (uint32_t u = 0; u < 0x110000; ++u) {
        // Surrogates are not scalar values; the decoder answers bad_value for their three-byte
        // forms, so they cannot make the round trip.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        char bytes[utf8_max_length];
        int n = utf8_encode(u, bytes);
        int expected = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
        // Assertions stop at the first wrong value instead of printing up to a million failures.
        ASSERT_EQ(n, expected) << u;
        utf8_step step = utf8_decode(reinterpret_cast<const unsigned char *>(bytes), static_cast<std::size_t>(n));
        ASSERT_EQ(step.status, utf8_status::complete) << u;
        ASSERT_EQ(step.length, n) << u;
        ASSERT_EQ(step.code_point, u) << u;
    }
}

// ---- Code page 437 ----

TEST(Cp437, TableAndReverseLookupAgree)
{
    EXPECT_EQ(cp437_unicode(0), 0x20u);
    EXPECT_EQ(cp437_unicode(1), 0x263Au);
    EXPECT_EQ(cp437_unicode('A'), static_cast<uint32_t>('A'));
    EXPECT_EQ(cp437_unicode(0x7F), 0x2302u);
    EXPECT_EQ(cp437_unicode(0x80), 0xC7u);
    EXPECT_EQ(cp437_unicode(0xB3), 0x2502u);
    EXPECT_EQ(cp437_unicode(0xFF), 0xA0u);
    // Starts at 1 because byte 0 shows as a blank, and the blank leads back to byte 32. The other
    // 255 bytes must each have a character of their own, or the way back would be ambiguous.
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(cp437_byte(cp437_unicode(static_cast<uint8_t>(c))), c) << c;
    EXPECT_EQ(cp437_byte(' '), ' '); // never byte 0
    // Code point 0 has no byte, although byte 0 exists: the table gives that byte the blank.
    EXPECT_EQ(cp437_byte(0), -1);
    EXPECT_EQ(cp437_byte(0x20AC), -1); // the euro sign
    EXPECT_EQ(cp437_byte(0x110000), -1);
}

TEST(Cp437, StandInsAreForCharactersStoredAsOtherBytes)
{
    struct {
        uint32_t code_point;
        const char *text; // nullptr: none
    } cases[] = {
        {0x2013, "-"},    {0x2212, "-"},     {0x2026, "..."},   {0x2019, "'"},    {0x201C, "\""},
        {0x2009, " "},    {0x202F, "\xFF"},  {0x25CB, "o"},     {0x25D9, "\x08"}, {0x266A, "\x0E"},
        {0x2192, "\x10"}, {0x20AC, nullptr}, {0x2642, nullptr}, {'A', nullptr},   {0x00E9, nullptr},
    };
    for (const auto &c : cases) {
        const cp437_stand_in *s = cp437_find_stand_in(c.code_point);
        if (!c.text) {
            EXPECT_EQ(s, nullptr) << c.code_point;
            // Goes on to the next case, since there is no entry whose text could be read.
            continue;
        }
        ASSERT_NE(s, nullptr) << c.code_point;
        EXPECT_STREQ(s->text, c.text) << c.code_point;
    }
}

TEST(UnicodeWidth, ColumnsOfEachWidthClass)
{
    struct width_case {
        char32_t c;
        int columns;
        const char *what;
    };
    // Where classes overlap, zero width has to win over wide: U+3099 lies among wide kana but
    // takes no column. Ambiguous characters count as one column, and so does a code point in no
    // range.
    const width_case cases[] = {
        {U'a', 1, "ASCII"},
        {U'~', 1, "ASCII tilde"},
        {0x00E9, 1, "e acute"},
        {0x00AD, 1, "soft hyphen, drawn by terminals"},
        {0x0416, 1, "Cyrillic Zhe (ambiguous)"},
        {0x03A9, 1, "Greek Omega (ambiguous)"},
        {0x0142, 1, "Polish l with stroke"},
        {0x0301, 0, "combining acute accent"},
        {0x20DD, 0, "enclosing circle (Me)"},
        {0x200B, 0, "zero-width space"},
        {0x200D, 0, "zero-width joiner"},
        {0xFE0F, 0, "variation selector 16"},
        {0x202E, 0, "right-to-left override"},
        {0x1160, 0, "Hangul medial vowel filler"},
        {0x3099, 0, "combining kana voiced mark in a wide block"},
        {0x1100, 2, "Hangul choseong"},
        {0x3042, 2, "Hiragana a"},
        {0x65E5, 2, "CJK ideograph"},
        {0x4DB5, 2, "CJK extension A"},
        {0x2A6D6, 2, "CJK extension B"},
        {0x3FFFD, 2, "unassigned, in a block that defaults to wide"},
        {0xFF21, 2, "fullwidth A"},
        {0xFF61, 1, "halfwidth ideographic full stop"},
        {0x1F600, 2, "emoji"},
        {0x1F3FD, 2, "skin tone modifier"},
        {0x2500, 1, "box drawing (ambiguous)"},
        {0x0007, 0, "C0 control"},
        {0x0085, 0, "C1 control"},
        {0x10FFFF, 1, "last code point"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unicode_columns(c.c), c.columns) << c.what;
    // Widths can change between Unicode versions, so tables made from another one must be looked
    // at against the cases above before this string is changed.
    EXPECT_STREQ(unicode_version, "15.0.0");
}

TEST(UnicodeWidth, ClassesTheCheckerNeeds)
{
    // The values are the edges of the two control ranges, 0x00 to 0x1F and 0x7F to 0x9F, with some
    // from inside.
    for (char32_t c : {0x00, 0x09, 0x1B, 0x1F, 0x7F, 0x80, 0x9F})
        EXPECT_TRUE(unicode_is_control(c)) << std::hex << static_cast<uint32_t>(c);
    // The blank, the tilde and the no-break space are the nearest neighbours outside those ranges.
    for (char32_t c : {0x0A0, 0x20, 0x7E, 0xA0})
        EXPECT_FALSE(unicode_is_control(c)) << std::hex << static_cast<uint32_t>(c);
    // First and last members of each range, so a bound that is off by one is noticed.
    for (char32_t c : {0x061C, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069})
        EXPECT_TRUE(unicode_is_bidi_control(c)) << std::hex << static_cast<uint32_t>(c);
    // 0x200D, 0x2065 and 0x206A lie directly beside the ranges. 0x05D0 is a Hebrew letter: written
    // right to left, but not a control.
    for (char32_t c : {0x0061, 0x200D, 0x2065, 0x206A, 0x05D0})
        EXPECT_FALSE(unicode_is_bidi_control(c)) << std::hex << static_cast<uint32_t>(c);
    for (char32_t c : {0x180B, 0x180F, 0xFE00, 0xFE0F, 0xE0100, 0xE01EF})
        EXPECT_TRUE(unicode_is_variation_selector(c)) << std::hex << static_cast<uint32_t>(c);
    // 0x180E lies between two selectors, 0x180D and 0x180F, so they cannot be covered by one
    // unbroken range.
    for (char32_t c : {0x180E, 0xFE10, 0xE01F0, 0x200D})
        EXPECT_FALSE(unicode_is_variation_selector(c)) << std::hex << static_cast<uint32_t>(c);
    for (char32_t c = 0x1F3FB; c <= 0x1F3FF; ++c)
        EXPECT_TRUE(unicode_is_emoji_modifier(c)) << std::hex << static_cast<uint32_t>(c);
    // One below and one above the five modifiers.
    EXPECT_FALSE(unicode_is_emoji_modifier(0x1F3FA));
    EXPECT_FALSE(unicode_is_emoji_modifier(0x1F400));
    // The generated tables are sorted and do not overlap: binary search needs it.
    struct table {
        const unicode_range *ranges;
        int count;
    };
    // A new range table has to be added to this list to have its order checked.
    for (table t :
         {table{unicode_zero_width_ranges, unicode_zero_width_count}, table{unicode_wide_ranges, unicode_wide_count},
          table{unicode_bidi_control_ranges, unicode_bidi_control_count},
          table{unicode_variation_selector_ranges, unicode_variation_selector_count},
          table{unicode_emoji_modifier_ranges, unicode_emoji_modifier_count}}) {
        for (int i = 0; i < t.count; ++i) {
            // Both ends belong to the range, so a single character has first equal to last.
            EXPECT_LE(t.ranges[i].first, t.ranges[i].last);
            if (i > 0) {
                // Strictly less, as a shared end would put one character in two ranges; ranges
                // that merely touch are accepted.
                EXPECT_LT(t.ranges[i - 1].last, t.ranges[i].first);
            }
        }
    }
}
