// The settings module's reset, for tests (in their build only, QS_TESTING).
#pragma once

namespace qs {

#if defined(QS_TESTING)
// Colours and beep back at their defaults (explode and cursor shape belong to
// the window library).
void help_reset_settings();
#endif

} // namespace qs
