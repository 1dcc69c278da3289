// The page module's line renderer and reset, for tests.
#pragma once

namespace qs {

// Writes one line (with its line feed, if any) at the cursor, drawing its
// links in their colour and recording them; with the mouse in use each link
// also becomes a hot zone labelled with its shown text. A link without its
// closing tilde or a shown text without its closing quote: the rest of the
// line is drawn as plain text and no link is recorded. A link that cannot be
// allocated is drawn but not recorded.
void help_render_line(const char *line);
// No link and no page table, as at start.
void page_reset();

} // namespace qs
