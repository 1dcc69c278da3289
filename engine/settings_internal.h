// The settings module's reset, for tests.
#pragma once

namespace qs {

// Colours and beep back at their defaults (explode and cursor shape belong to
// the window library).
void help_reset_settings();

} // namespace qs
