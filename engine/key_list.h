// The window that lists the help display's keys, so that a reader finds
// them without the manual: opened over the page by '?' (or F1), closed by
// Esc (or Enter, q, '?', F1, a click).
#pragma once

namespace qs {

// Shows the list of keys until a key that closes it comes (any other beeps),
// then closes it; the page under it is as before, but the console's text
// window is the whole screen and, with the mouse in use, the zone list is
// empty (the caller puts both back). Nothing is shown when the window
// cannot be opened.
void key_list_show();

} // namespace qs
