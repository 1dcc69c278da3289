// The back-navigation stack.
#include "engine/history.h"

#include <cstring>

#include "format/alloc.h"

namespace qs {

// When no node can be allocated the stack stays as it was. A null listed is stored as zeros, so a
// later pop copies out defined bytes.
bool history_push(history_node **top, uint32_t offset, const char *listed)
{
    auto *node = static_cast<history_node *>(alloc_get(sizeof(history_node)));
    if (!node)
        return false;
    node->offset = offset;
    if (listed)
        std::memcpy(node->listed, listed, sizeof node->listed);
    else
        std::memset(node->listed, 0, sizeof node->listed);
    node->next = *top;
    *top = node;
    return true;
}

// The bottom marker is the node with nothing under it.
bool history_can_go_back(const history_node *top) { return top && top->next; }

// After two pushes onto an empty stack, the first pop succeeds; the second returns false, writes
// nothing and leaves the bottom marker.
bool history_pop(history_node **top, uint32_t *offset, char *listed)
{
    history_node *node = *top;
    if (!history_can_go_back(node))
        return false;
    *offset = node->offset;
    if (listed)
        std::memcpy(listed, node->listed, sizeof node->listed);
    *top = node->next;
    alloc_free(node);
    return true;
}

// Frees the bottom marker too, which history_pop refuses, and leaves *top null.
void history_free(history_node **top)
{
    while (*top) {
        history_node *next = (*top)->next;
        alloc_free(*top);
        *top = next;
    }
}

} // namespace qs
