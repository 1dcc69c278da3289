// Feeds arbitrary bytes to the key decoder twice: whole, and cut where the
// first byte says (as reads from the terminal cut them). The decoder must
// never take more than it was given, always take something from complete
// input, never stall, and decode both ways alike.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen/term_decoder.h"

using namespace qs;

static void drain(std::vector<uint8_t> &buffer, bool complete, bool utf8, std::string &seen)
{
    std::size_t at = 0;
    while (at < buffer.size()) {
        term_input input;
        std::size_t used = term_decode(buffer.data() + at, buffer.size() - at, complete, utf8, &input);
        if (used == 0) {
            if (complete)
                std::abort(); // complete input must always be taken
            break;
        }
        if (used > buffer.size() - at)
            std::abort();
        if (input.kind == term_input_mouse && (input.column < 1 || input.row < 1))
            std::abort();
        seen += static_cast<char>(input.kind);
        seen += static_cast<char>(input.code);
        at += used;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    bool utf8 = data[0] & 1;
    std::size_t piece = (data[0] >> 1) % 8 + 1;
    ++data;
    --size;

    std::string whole;
    std::vector<uint8_t> buffer(data, data + size);
    drain(buffer, false, utf8, whole);
    drain(buffer, true, utf8, whole);

    std::string cut;
    buffer.clear();
    for (std::size_t i = 0; i < size; i += piece) {
        buffer.insert(buffer.end(), data + i, data + (i + piece < size ? i + piece : size));
        drain(buffer, false, utf8, cut);
        if (buffer.size() > 64)
            std::abort(); // a prefix never holds more than one sequence back
    }
    drain(buffer, true, utf8, cut);
    if (whole != cut)
        std::abort();
    return 0;
}
