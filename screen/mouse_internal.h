// The mouse module's reset, for tests.
#pragma once

namespace qs {

// Not in use, pointer hidden and no button held, as at start.
void mouse_reset();

} // namespace qs
