#!/usr/bin/env python3
"""QuillScope from another language: Python's ctypes calls the C interface of
libquillscope.so directly, with no binding library in between.

    python3 python_help.py HELPFILE [TOPIC] [LIBRARY]

Shows TOPIC (INDEX when none is given) and prints what qs_show returned.
LIBRARY is the path of libquillscope.so.1; without it the dynamic loader's
search path is used (an installed QuillScope)."""
import ctypes
import sys

RESULTS = {0: "QS_OK", -1: "QS_CANNOT_OPEN", -2: "QS_DAMAGED", -3: "QS_NO_FILE",
           -4: "QS_NO_TOPIC", -5: "QS_NO_TERMINAL", -6: "QS_TOO_SMALL", -7: "QS_NO_MEMORY"}
BEEP = ctypes.CFUNCTYPE(None)


def load(path):
    lib = ctypes.CDLL(path or "libquillscope.so.1")
    lib.qs_version.restype = ctypes.c_char_p
    lib.qs_version.argtypes = []
    lib.qs_open.restype = ctypes.c_int
    lib.qs_open.argtypes = [ctypes.c_char_p, ctypes.c_int, BEEP]
    lib.qs_show.restype = ctypes.c_int
    lib.qs_show.argtypes = [ctypes.c_char_p]
    lib.qs_close.restype = None
    lib.qs_close.argtypes = []
    return lib


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    help_file = argv[1]
    topic = argv[2] if len(argv) > 2 else "INDEX"
    lib = load(argv[3] if len(argv) > 3 else None)
    beeps = []
    # Kept in a variable for as long as the library may call it.
    beep = BEEP(lambda: beeps.append(1))
    print("QuillScope", lib.qs_version().decode())
    opened = lib.qs_open(help_file.encode(), 1, beep)
    if opened != 0:
        print("qs_open:", RESULTS.get(opened, opened))
        return 1
    result = lib.qs_show(topic.encode())
    lib.qs_close()
    print("qs_show:", RESULTS.get(result, result), "after", len(beeps), "refused keys")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
