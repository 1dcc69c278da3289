// What the line checker keeps between lines (compiler/checker.h), for tests.
#pragma once
#include <cstdint>

namespace qs {

// Lines checked since check_reset.
uint32_t check_line_number();
// The name of the last accepted topic header ("" before the first one).
const char *check_current_topic();

} // namespace qs
