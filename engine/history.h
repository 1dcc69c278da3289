// The back-navigation stack: the topics the user came from, newest on top,
// over a bottom marker. The help display and qsview's line-by-line reader
// keep one each.
#pragma once
#include <cstdint>

#include "format/topic_index.h"

namespace qs {

struct history_node {
    uint32_t offset;              // a topic the user came from; 0 in the bottom marker
    char listed[topic_name_size]; // for a list of topics: what it was asked for
    history_node *next;
};

// Pushes offset (and listed, topic_name_size bytes, or nullptr for none) on
// top of *top. false when no node can be allocated: the stack is unchanged.
bool history_push(history_node **top, uint32_t offset, const char *listed);
// Whether there is a topic to go back to: a node above the bottom marker.
bool history_can_go_back(const history_node *top);
// Takes the top node off: its offset into *offset and, when listed is not
// nullptr, its listed name (topic_name_size bytes) there. false, changing
// nothing, when only the bottom marker (or nothing) is left.
bool history_pop(history_node **top, uint32_t *offset, char *listed);
// Frees every node, the bottom marker too; *top is nullptr afterwards.
void history_free(history_node **top);

} // namespace qs
