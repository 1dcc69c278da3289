// Any bytes as a topic's lines for qsdump html's readable look (a line feed
// ends a line, a byte 0x01 opens or closes a link): no crash, no read or
// write out of bounds, no hang, whatever the lines, markers and links hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/html_readable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<qs::html_line> lines(1);
    std::size_t link_begin = std::string::npos;
    for (std::size_t i = 0; i < size; ++i) {
        qs::html_line &line = lines.back();
        if (data[i] == '\n') {
            lines.emplace_back();
            link_begin = std::string::npos;
        } else if (data[i] == 0x01 && link_begin == std::string::npos) {
            link_begin = line.text.size();
        } else if (data[i] == 0x01) {
            line.links.push_back({link_begin, line.text.size(), "t.html"});
            link_begin = std::string::npos;
        } else {
            line.text += static_cast<char>(data[i]);
        }
    }
    qs::html_topic topic = qs::html_readable_topic(lines);
    qs::html_readable_page("site", "index.html", topic);
    return 0;
}
