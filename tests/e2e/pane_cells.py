# Reads the output of `tmux capture-pane -p -e` into 25 rows of 80 cells:
# (glyph, foreground, background), the colours as PC colours 0 to 15.
# Shared by the end-to-end scripts.
import re, sys

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
XTERM16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
           (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]

def ansi16(n):  # ANSI colour 0-15 to PC colour
    return ANSI_TO_PC[n & 7] + (n & 8)

def nearest_pc(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(VGA[i], rgb)))

def cube(n):  # xterm 256-colour index to RGB
    if n < 16:
        return XTERM16[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)

def colour_256(n):
    return ansi16(n) if n < 16 else nearest_pc(cube(n))

def parse(text):
    rows = []
    fg, bg, bold = None, None, False
    for line in text.split('\n')[:25]:
        cells = []
        i = 0
        while i < len(line):
            m = re.match(r'\x1b\[([0-9;:]*)m', line[i:])
            if m:
                params = [int(p) if p else 0 for p in re.split('[;:]', m.group(1))] or [0]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg, bg, bold = None, None, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif 30 <= p <= 37:
                        fg = ansi16(p - 30)
                    elif 90 <= p <= 97:
                        fg = ansi16(p - 90 + 8)
                    elif 40 <= p <= 47:
                        bg = ansi16(p - 40)
                    elif 100 <= p <= 107:
                        bg = ansi16(p - 100 + 8)
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        c = colour_256(params[k + 2])
                        if p == 38:
                            fg = c
                        else:
                            bg = c
                        k += 2
                    elif p in (38, 48) and k + 4 < len(params) and params[k + 1] == 2:
                        c = nearest_pc(tuple(params[k + 2:k + 5]))
                        if p == 38:
                            fg = c
                        else:
                            bg = c
                        k += 4
                    k += 1
                i += len(m.group(0))
                continue
            if line[i] == '\x1b':  # another sequence: skip it
                m = re.match(r'\x1b[\[\]][^a-zA-Z]*[a-zA-Z]?', line[i:])
                i += len(m.group(0)) if m else 1
                continue
            f = 7 if fg is None else fg
            if bold and f < 8:
                f += 8
            cells.append((line[i], f, 0 if bg is None else bg))
            i += 1
        cells += [(' ', 7, 0)] * (80 - len(cells))
        rows.append(cells)
    rows += [[(' ', 7, 0)] * 80] * (25 - len(rows))
    return rows
