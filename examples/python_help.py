#!/usr/bin/env python3
"""QuillScope from Python: the quillscope package over libquillscope.so.

    python3 python_help.py HELPFILE [TOPIC] [LIBRARY]

Shows TOPIC (INDEX when none is given) and prints what the show call gave.
LIBRARY is the path of libquillscope.so.1; without it the installed library
is used."""
import sys

import quillscope


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    help_file = argv[1]
    topic = argv[2] if len(argv) > 2 else None
    if len(argv) > 3:
        quillscope.load_library(argv[3])
    beeps = []
    print("QuillScope", quillscope.version())
    try:
        quillscope.open(help_file, mouse=True, beep=lambda: beeps.append(1))
    except quillscope.QuillScopeError as error:
        print("open:", error.name, "-", error)
        return 1
    try:
        quillscope.show(topic)
        result = "QS_OK"
    except quillscope.QuillScopeError as error:
        result = error.name
    finally:
        quillscope.close()
    print("show:", result, "after", len(beeps), "refused keys")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
