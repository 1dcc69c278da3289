// Test helper: writes a help file from (name, text) pairs with the compiler's
// LZW encoder, laid out as qsmake lays it out. An empty text is stored as the
// end code alone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "format/lzw.h"
#include "format/topic_index.h"

using namespace qs;

struct topic_text {
    std::string name;
    std::string text;
};

// kind unicode: the terminator record carries the mark of a Unicode file.
inline bool write_help_file(const std::string &path, const std::vector<topic_text> &topics,
                            text_kind kind = text_kind::cp437)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    long header = static_cast<long>((topics.size() + 1) * topic_record_size);
    std::fseek(file, header, SEEK_SET);
    if (!lzw_encoder_open(file)) {
        std::fclose(file);
        return false;
    }
    std::vector<uint32_t> offsets;
    for (const auto &t : topics) {
        offsets.push_back(static_cast<uint32_t>(std::ftell(file)));
        if (t.text.empty()) {
            for (int b : {0xFF, 0xFF, 0xFF, 0x00})
                std::fputc(b, file);
            continue;
        }
        lzw_begin_topic(static_cast<uint8_t>(t.text[0]));
        for (std::size_t i = 1; i < t.text.size(); ++i)
            lzw_add_byte(static_cast<uint8_t>(t.text[i]));
        lzw_end_topic();
    }
    lzw_encoder_close();
    std::fseek(file, 0, SEEK_SET);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        uint8_t record[topic_record_size] = {};
        for (std::size_t k = 0; k < topics[i].name.size() && k < topic_name_size - 1; ++k) {
            char c = topics[i].name[k];
            record[k] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        for (int k = 0; k < 4; ++k)
            record[20 + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
        std::fwrite(record, 1, sizeof record, file);
    }
    uint8_t terminator[topic_record_size] = {};
    if (kind == text_kind::unicode)
        for (int k = 0; k < 4; ++k)
            terminator[20 + k] = unicode_mark[k];
    std::fwrite(terminator, 1, sizeof terminator, file);
    return std::fclose(file) == 0;
}
