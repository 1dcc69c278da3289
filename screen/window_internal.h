// The steps of opening a window, for tests, and the window library's reset.
#pragma once

namespace qs {

// Frame styles of win_draw_frame: any other value is the character of every
// frame position.
constexpr int win_frame_single = 1;
constexpr int win_frame_double = 2;

// Draws the top window: its inside cleared and its frame in the single-line
// style (growing from the centre when explode is on), then its shadow.
void win_draw();
void win_draw_frame(int left, int top, int right, int bottom, int style);
// Grows outlines from the centre to the frame (left, top, right, bottom), one
// step every 5 ms, blanking each outline before the next; every outline is
// drawn in style.
void win_explode(int left, int top, int right, int bottom, int style);
#if defined(QS_TESTING)
// Every piece of the window library's state back at its start values (no
// window, explode off, underline cursor, video not ready); records still held
// are freed. Tests' build only.
void win_reset();
#endif

} // namespace qs
