// The label module's reset, for tests (in their build only, QS_TESTING).
#pragma once

namespace qs {

#if defined(QS_TESTING)
// Status lines back on row 25, as at start.
void label_reset();
#endif

} // namespace qs
