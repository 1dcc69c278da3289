"""QuillScope: hypertext help in a pop-up window for terminal programs.

Python's face of the QuillScope C library (libquillscope.so.1). A program
opens a help file, shows help as often as it likes (typically on F1, with the
topic of what the user is doing) and closes the file:

    import quillscope
    quillscope.open("myprog.hlp")
    quillscope.show("EDITING")      # runs until the user presses Esc
    quillscope.close()

A curses program calls curses_show() instead of show(), between
curses.initscr() and curses.endwin(): the help window opens over the
program's own screen, and on Esc the screen, the terminal's modes and curses'
state are the program's again. A program that draws its own cells passes them
to show_over().

Failures raise QuillScopeError, one subclass per result of the C library
(CannotOpenError, NoTopicError, TooSmallError, ...). No call ends or hangs the
program; after help was shown the terminal is given back as it was, whatever
went wrong meanwhile. Calls are made from one thread.
"""

import ctypes
import ctypes.util
import os

from . import _paths

__all__ = [
    "QuillScopeError", "CannotOpenError", "DamagedError", "NoFileError", "NoTopicError", "NoTerminalError",
    "TooSmallError", "NoMemoryError", "LibraryError", "UnsupportedError", "CursesMismatchError",
    "Cell", "open", "open_translated", "opened_file", "show", "show_over", "curses_show", "close",
    "set_colors", "set_explode", "set_cursor", "set_placement", "set_suspend", "version", "load_library",
    "UNCHANGED", "PLACE_CENTRED", "PLACE_BOTTOM", "PLACE_TOP_LEFT", "PLACE_AT",
    "COLOR_DEFAULT", "COLOR_16", "COLOR_256", "COLOR_RGB", "BOLD", "UNDERLINE", "REVERSE",
    "MODE_MOUSE", "MODE_MOUSE_DRAG", "MODE_MOUSE_MOTION", "MODE_MOUSE_SGR", "MODE_APP_CURSOR",
    "MODE_BRACKETED_PASTE", "MODE_KITTY_KEYS", "MODE_CURSOR_HIDDEN",
]

# ---- Constants of quillscope.h (the one copy on the Python side) ----

# Where the 80 x 25 help screen stands on a larger terminal (set_placement).
PLACE_CENTRED = 0
PLACE_BOTTOM = 1
PLACE_TOP_LEFT = 2
PLACE_AT = 3

# How a cell's colour is given (Cell.fg_kind, Cell.bg_kind).
COLOR_DEFAULT = 0  # the terminal's default colour; the value is not used
COLOR_16 = 1       # 0 to 15: the 8 ANSI colours, 8 to 15 bright
COLOR_256 = 2      # 0 to 255: the xterm palette
COLOR_RGB = 3      # 0xRRGGBB

# Attribute bits of a cell (Cell.attrs).
BOLD = 1
UNDERLINE = 2
REVERSE = 4

# Terminal modes the program uses, for show_over: put back after help.
MODE_MOUSE = 1
MODE_MOUSE_DRAG = 2
MODE_MOUSE_MOTION = 4
MODE_MOUSE_SGR = 8
MODE_APP_CURSOR = 16
MODE_BRACKETED_PASTE = 32
MODE_KITTY_KEYS = 64
MODE_CURSOR_HIDDEN = 128

# set_colors: a colour given as UNCHANGED keeps its value.
UNCHANGED = 17


class Cell(ctypes.Structure):
    """One cell of the program's screen, as the terminal shows it (qs_cell):
    code_point (0 is a blank), width (1, or 2 for a double-width character,
    whose right half is the next cell, of width 0), fg_kind and bg_kind
    (COLOR_*), attrs (BOLD | UNDERLINE | REVERSE), fg and bg."""
    _fields_ = [
        ("code_point", ctypes.c_uint32),
        ("width", ctypes.c_uint8),
        ("fg_kind", ctypes.c_uint8),
        ("bg_kind", ctypes.c_uint8),
        ("attrs", ctypes.c_uint8),
        ("fg", ctypes.c_uint32),
        ("bg", ctypes.c_uint32),
    ]

    def __init__(self, code_point=0, width=1, fg_kind=COLOR_DEFAULT, bg_kind=COLOR_DEFAULT, attrs=0, fg=0, bg=0):
        if isinstance(code_point, str):
            code_point = ord(code_point)
        super().__init__(code_point, width, fg_kind, bg_kind, attrs, fg, bg)

    def __repr__(self):
        return "Cell(%r, width=%d, fg_kind=%d, bg_kind=%d, attrs=%d, fg=%#x, bg=%#x)" % (
            chr(self.code_point) if self.code_point else "", self.width, self.fg_kind, self.bg_kind, self.attrs,
            self.fg, self.bg)


# ---- Errors ----

class QuillScopeError(Exception):
    """A QuillScope call failed. code is the C library's result (QS_...), or
    None for a failure of the Python side (the library not found, a call the
    library lacks, curses libraries that differ)."""
    code = None
    name = None

    def __init__(self, message=None, code=None):
        if code is not None:
            self.code = code
        super().__init__(message or self.__doc__.strip().split("\n")[0])


class CannotOpenError(QuillScopeError):
    """The help file cannot be opened or read, or its path is too long."""
    code, name = -1, "QS_CANNOT_OPEN"


class DamagedError(QuillScopeError):
    """The help file's topic index, or a topic shown, is damaged."""
    code, name = -2, "QS_DAMAGED"


class NoFileError(QuillScopeError):
    """No help file is open."""
    code, name = -3, "QS_NO_FILE"


class NoTopicError(QuillScopeError):
    """No such topic, and no _DEFAULT topic either."""
    code, name = -4, "QS_NO_TOPIC"


class NoTerminalError(QuillScopeError):
    """The program has no terminal to show help on, or it hung up while help showed."""
    code, name = -5, "QS_NO_TERMINAL"


class TooSmallError(QuillScopeError):
    """The terminal is narrower than 80 columns or shorter than 23 rows."""
    code, name = -6, "QS_TOO_SMALL"


class NoMemoryError(QuillScopeError):
    """Memory ran out."""
    code, name = -7, "QS_NO_MEMORY"


class LibraryError(QuillScopeError):
    """The QuillScope C library cannot be found or loaded."""


class UnsupportedError(QuillScopeError):
    """The QuillScope C library in use lacks this call."""


class CursesMismatchError(QuillScopeError):
    """Python's curses and QuillScope's curses adapter do not share one ncursesw library."""


_ERRORS = {cls.code: cls for cls in (CannotOpenError, DamagedError, NoFileError, NoTopicError, NoTerminalError,
                                     TooSmallError, NoMemoryError)}


def _check(result, call):
    if result == 0:
        return
    cls = _ERRORS.get(result)
    if cls is None:
        raise QuillScopeError("%s returned %d" % (call, result), result)
    raise cls("%s: %s" % (call, cls.__doc__.strip()))


# ---- The libraries, loaded at the first call ----

_BEEP = ctypes.CFUNCTYPE(None)


class _State:
    library = None           # ctypes.CDLL of libquillscope
    library_path = None      # asked for by load_library
    curses_library = None    # ctypes.CDLL of libquillscope-curses
    curses_library_path = None
    beep = None              # the C function pointer handed to the library, kept while it may be called
    beep_error = None        # the first exception the program's beep function raised during a show


def _load(path, recorded, name, soname):
    """Loads a library: the path asked for, else the installed path recorded
    at install time, else what the dynamic loader finds."""
    tried = []
    for candidate in (path, recorded if recorded and os.path.exists(recorded) else None, ctypes.util.find_library(name),
                      soname):
        if not candidate or candidate in tried:
            continue
        tried.append(candidate)
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            if candidate == path:
                raise LibraryError("cannot load %s: %s" % (path, error)) from error
    raise LibraryError("cannot find %s (tried %s); install QuillScope, or name the library with "
                       "quillscope.load_library()" % (soname, ", ".join(tried)))


def _declare(function, restype, *argtypes):
    function.restype = restype
    function.argtypes = list(argtypes)


def load_library(path=None, curses_path=None):
    """Chooses the C libraries before the first call: path is libquillscope.so.1,
    curses_path libquillscope-curses.so.1 (None: the installed ones). Loads
    libquillscope at once; raises LibraryError when it cannot."""
    if _State.library is not None and path is not None and path != _State.library_path:
        raise LibraryError("the QuillScope library is already loaded from another place")
    _State.library_path = path
    _State.curses_library_path = curses_path
    _lib()


def _lib():
    if _State.library is None:
        lib = _load(_State.library_path, _paths.LIBRARY, "quillscope", "libquillscope.so.1")
        _declare(lib.qs_version, ctypes.c_char_p)
        _declare(lib.qs_open, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, _BEEP)
        _declare(lib.qs_show, ctypes.c_int, ctypes.c_char_p)
        _declare(lib.qs_close, None)
        _declare(lib.qs_set_colors, None, *[ctypes.c_int] * 10)
        _declare(lib.qs_set_explode, None, ctypes.c_int)
        _declare(lib.qs_set_cursor, None, ctypes.c_int)
        _declare(lib.qs_set_placement, None, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        _declare(lib.qs_set_suspend, None, ctypes.c_char_p, ctypes.c_char_p)
        _declare(lib.qs_show_over, ctypes.c_int, ctypes.c_char_p, ctypes.POINTER(Cell), ctypes.c_int, ctypes.c_int,
                 ctypes.c_int, ctypes.c_int, ctypes.c_uint)
        _State.library = lib
    return _State.library


def _optional(name, restype, *argtypes):
    """A call of a later version of the library, looked up when first used so
    that the package works with a library that lacks it."""
    lib = _lib()
    try:
        function = getattr(lib, name)
    except AttributeError:
        raise UnsupportedError("the QuillScope library in use (version %s) has no %s" % (version(), name)) from None
    _declare(function, restype, *argtypes)
    return function


def _topic(topic):
    if topic is None or isinstance(topic, bytes):
        return topic
    return str(topic).encode("utf-8")


def _text(value):
    if value is None or isinstance(value, bytes):
        return value
    return str(value).encode("utf-8", "surrogateescape")


def _beep_function(beep):
    if beep is None:
        return _BEEP()  # NULL: the terminal's bell
    if not callable(beep):
        raise TypeError("beep must be callable or None")

    def call():
        # An exception cannot cross the C library; the first one is raised by
        # the show call once the terminal is back.
        try:
            beep()
        except BaseException as error:  # noqa: B902 (KeyboardInterrupt too)
            if _State.beep_error is None:
                _State.beep_error = error
    return _BEEP(call)


def _opened(result, call, function):
    _State.beep = function if result == 0 else None
    _check(result, call)


# ---- The calls ----

def version():
    """The C library's version, "MAJOR.MINOR.PATCH"."""
    return _lib().qs_version().decode("ascii")


def open(path, mouse=True, beep=None):  # noqa: A001 (the library's own word)
    """Opens the help file at path and reads its topic index; a file already
    open is closed first. mouse: use the mouse while help shows, when the
    terminal reports one. beep: called without arguments for every key or click
    the help display refuses (None: the terminal's bell). Draws nothing.
    Raises CannotOpenError or DamagedError; no help file is open then."""
    function = _beep_function(beep)
    _opened(_lib().qs_open(os.fsencode(path), 1 if mouse else 0, function), "open", function)


def open_translated(path, mouse=True, beep=None):
    """As open(), with the help file for the user's language: for app.hlp, the
    first of app.ll_CC.hlp, app.ll.hlp and app.hlp that opens (opened_file()
    says which). Raises UnsupportedError with a library that lacks the call."""
    call = _optional("qs_open_translated", ctypes.c_int, ctypes.c_char_p, ctypes.c_int, _BEEP)
    function = _beep_function(beep)
    _opened(call(os.fsencode(path), 1 if mouse else 0, function), "open_translated", function)


def opened_file():
    """The path of the help file open now, or None. Raises UnsupportedError
    with a library that lacks the call."""
    path = _optional("qs_opened_file", ctypes.c_char_p)()
    return None if path is None else os.fsdecode(path)


def _shown(result, call):
    error, _State.beep_error = _State.beep_error, None
    if error is not None:
        raise error
    _check(result, call)


def show(topic=None):
    """Shows help for topic (any case; the help file's _DEFAULT topic when it
    has no such topic; None: INDEX) until the user leaves with Esc, and gives
    the screen and the terminal back as they were. Raises NoFileError,
    NoTopicError, NoTerminalError, TooSmallError or NoMemoryError when nothing
    was shown; DamagedError, NoMemoryError or NoTerminalError when something
    went wrong while help showed (the terminal is given back all the same)."""
    _State.beep_error = None
    _shown(_lib().qs_show(_topic(topic)), "show")


def show_over(topic, cells, width, height, cursor_column=-1, cursor_row=-1, modes=0):
    """Shows help as show() does, over the program's own screen: cells holds
    width x height Cell values, row by row (a sequence, or a ctypes array of
    Cell), the terminal's whole screen as the program drew it; an empty
    sequence with width and height 0 is a blank screen. cursor_column and
    cursor_row (0-based) are where the program's cursor stands (-1: where help
    leaves it); modes are the MODE_* flags of the terminal modes the program
    uses, which are put back after help. The program repaints its screen after
    the call. Raises as show() does."""
    width, height = int(width), int(height)
    if width < 0 or height < 0:
        raise ValueError("width and height must not be negative")
    count = width * height
    if len(cells) < count:
        raise ValueError("%d cells for a screen of %d x %d" % (len(cells), width, height))
    if count == 0:
        array = None
    elif isinstance(cells, ctypes.Array) and cells._type_ is Cell:
        array = cells
    else:
        array = (Cell * count)(*cells[:count])
    _State.beep_error = None
    _shown(_lib().qs_show_over(_topic(topic), array, width, height, cursor_column, cursor_row, modes), "show_over")


def close():
    """Closes the help file and forgets what open() set up (the beep too); the
    settings stay. Harmless when nothing is open."""
    _lib().qs_close()
    _State.beep = None


def set_colors(frame=UNCHANGED, title=UNCHANGED, text=UNCHANGED, window_background=UNCHANGED, selected=UNCHANGED,
               selected_background=UNCHANGED, link=UNCHANGED, bar_background=UNCHANGED, bar_text=UNCHANGED,
               bar_keys=UNCHANGED):
    """The display's colours, each 0 to 15 (PC colours); UNCHANGED (17), the
    default of every argument, keeps that one: set_colors(title=15)."""
    _lib().qs_set_colors(frame, title, text, window_background, selected, selected_background, link, bar_background,
                         bar_text, bar_keys)


def set_explode(on):
    """True: windows grow from their centre when they open; False: at once."""
    _lib().qs_set_explode(1 if on else 0)


def set_cursor(shape):
    """The cursor shape put back after help: high byte the first, low byte the
    last scan line (0x0607 an underline); 0 leaves the cursor hidden."""
    _lib().qs_set_cursor(shape)


def set_placement(placement, column=0, row=0):
    """Where the 80 x 25 help screen stands on a larger terminal: PLACE_CENTRED,
    PLACE_BOTTOM, PLACE_TOP_LEFT, or PLACE_AT with its top left cell at column,
    row (0-based). Holds for later calls, across close()."""
    _lib().qs_set_placement(placement, column, row)


def set_suspend(leave=None, enter=None):
    """Bytes (or text) to send when the program is stopped with Ctrl-Z while
    help shows, and when it continues; None sends nothing."""
    _lib().qs_set_suspend(_text(leave), _text(enter))


# ---- Help over a program of Python's curses module ----

class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def _curses_of(handle):
    """The curses library the object behind a CDLL handle calls, as the dynamic
    loader resolved it in this process: (file name, load address), or None
    when neither the object nor what it needs defines initscr."""
    try:
        address = ctypes.cast(handle.initscr, ctypes.c_void_p).value
    except AttributeError:
        return None
    libc = ctypes.CDLL(None)
    libc.dladdr.restype = ctypes.c_int
    libc.dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    info = _DlInfo()
    if not libc.dladdr(address, ctypes.byref(info)) or not info.dli_fname:
        return None
    return os.fsdecode(info.dli_fname), info.dli_fbase


def _python_curses_file():
    import _curses
    return getattr(_curses, "__file__", None)


def _adapter():
    if _State.curses_library is None:
        lib = _load(_State.curses_library_path, _paths.CURSES_LIBRARY, "quillscope-curses",
                    "libquillscope-curses.so.1")
        _declare(lib.qs_curses_show, ctypes.c_int, ctypes.c_char_p)
        _State.curses_library = lib
    return _State.curses_library


def _check_same_curses(adapter):
    module = _python_curses_file()
    if not module:
        raise CursesMismatchError("Python's curses module is built into the interpreter; the curses adapter "
                                  "needs it to use the shared ncursesw library")
    try:
        python_side = _curses_of(ctypes.CDLL(module, mode=os.RTLD_NOLOAD | os.RTLD_LAZY))
    except OSError:
        python_side = None
    adapter_side = _curses_of(adapter)
    if python_side is None or adapter_side is None or python_side[1] != adapter_side[1]:
        raise CursesMismatchError(
            "Python's curses (%s) and QuillScope's curses adapter (%s) do not use the same ncursesw library: "
            "help cannot read the program's screen" % (python_side[0] if python_side else module,
                                                       adapter_side[0] if adapter_side else "no curses found"))


def curses_show(topic=None):
    """Shows help for topic over the screen of a program that uses Python's
    curses module (call it between curses.initscr() and curses.endwin(), after
    open()): curses' text and colours stay visible around the help window, and
    on Esc the screen, the terminal's modes and curses' mouse mode are the
    program's again (curses repaints the screen). A resize while help showed
    reaches the program as KEY_RESIZE at its next key read. Raises as show()
    does, and CursesMismatchError, before anything is shown, unless Python's
    curses and the adapter share one ncursesw library in this process."""
    import curses
    try:
        ended = curses.isendwin()
    except curses.error:
        ended = True
    if ended:
        raise QuillScopeError("curses_show needs curses started: call it between curses.initscr() and curses.endwin()")
    _lib()
    adapter = _adapter()
    _check_same_curses(adapter)
    _State.beep_error = None
    _shown(adapter.qs_curses_show(_topic(topic)), "curses_show")
