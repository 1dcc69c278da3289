// The label module's reset, for tests.
#pragma once

namespace qs {

// Status lines back on row 25, as at start.
void label_reset();

} // namespace qs
