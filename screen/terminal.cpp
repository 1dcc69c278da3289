// Placeholder until the terminal backend lands: no terminal, so the console
// runs headless.
#include "screen/terminal.h"

bool term_open() { return false; }
void term_close() {}
void term_draw(const uint8_t *, int, int, int) {}
bool term_key_waiting(int) { return false; }
int term_read_key() { return 27; }
void term_delay(unsigned) {}
void term_bell() {}
void term_tone_on(unsigned) {}
void term_tone_off() {}
int term_video_mode() { return 3; }
int term_mouse_reset() { return 0; }
void term_mouse_pointer(bool) {}
int term_mouse_read(uint16_t *x, uint16_t *y)
{
    *x = *y = 0;
    return 0;
}
