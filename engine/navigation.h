// The back-navigation stack of the help display: the file offsets of the
// topics the user came from, on top of a bottom marker.
#pragma once
#include <cstdint>

namespace qs {

struct history_node {
    uint32_t offset; // a topic the user came from; 0 in the bottom marker
    history_node *next;
};

// Pushes offset on the stack. 0 when no node can be allocated (nothing changes).
int history_push(uint32_t offset);
// Frees every node, the bottom marker included; the stack is empty afterwards.
void history_free();
// The top of the stack, or nullptr when it is empty.
history_node *history_top();

} // namespace qs
