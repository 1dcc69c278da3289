// The mouse module's reset, for tests (in their build only, QS_TESTING).
#pragma once

namespace qs {

#if defined(QS_TESTING)
// Not in use, pointer hidden and no button held, as at start.
void mouse_reset();
#endif

} // namespace qs
