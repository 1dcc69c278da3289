"""The Python package over the built library: its constants and cell type
against quillscope.h, results as exceptions, the calls of later library
versions, the curses libraries check, and an install by pip.

    python3 python_package_test.py BUILD_DIR SOURCE_DIR
"""
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD, SOURCE = sys.argv[1], sys.argv[2]
del sys.argv[1:3]
sys.path.insert(0, os.path.join(SOURCE, "python"))
import quillscope  # noqa: E402

LIBRARY = os.path.join(BUILD, "engine", "libquillscope.so.1")
ADAPTER = os.path.join(BUILD, "adapters", "libquillscope-curses.so.1")
EXAMPLE = os.path.join(BUILD, "examples", "example.hlp")
quillscope.load_library(LIBRARY, ADAPTER)


def header_constants():
    """Every QS_ constant of quillscope.h: the #defines and the enums."""
    with open(os.path.join(SOURCE, "include", "quillscope.h")) as f:
        text = f.read()
    constants = {}
    for name, value in re.findall(r"#define (QS_[A-Z0-9_]+) (\d+)u?\b", text):
        constants[name] = int(value)
    for name, value in re.findall(r"\b(QS_[A-Z0-9_]+) = (-?\d+)", text):
        constants[name] = int(value)
    return constants


class HeaderMirror(unittest.TestCase):
    def test_constants_are_those_of_the_header(self):
        constants = header_constants()
        results = {cls.name: cls.code for cls in quillscope.QuillScopeError.__subclasses__() if cls.name}
        checked = 0
        for name, value in constants.items():
            if name.startswith("QS_VERSION_"):
                continue
            with self.subTest(name=name):
                if name in results or name == "QS_OK":
                    self.assertEqual(results.get(name, 0), value)
                else:
                    self.assertEqual(getattr(quillscope, name[3:]), value)
                checked += 1
        self.assertGreaterEqual(checked, 25)
        self.assertEqual(len(results), 7, "one exception per result code")

    def test_cell_has_the_layout_of_qs_cell(self):
        cc = shutil.which("cc")
        if not cc:
            self.skipTest("no C compiler")
        fields = [name for name, _ in quillscope.Cell._fields_]
        program = "#include <stddef.h>\n#include <stdio.h>\n#include <quillscope.h>\nint main(void) {\n"
        program += 'printf("%zu", sizeof(qs_cell));\n'
        program += "".join('printf(" %%zu", offsetof(qs_cell, %s));\n' % name for name in fields) + "return 0; }\n"
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "layout.c"), "w") as f:
                f.write(program)
            subprocess.run([cc, "-I", os.path.join(SOURCE, "include"), "-o", os.path.join(work, "layout"),
                            os.path.join(work, "layout.c")], check=True)
            got = subprocess.run([os.path.join(work, "layout")], check=True, capture_output=True, text=True).stdout
        want = [ctypes.sizeof(quillscope.Cell)] + [getattr(quillscope.Cell, name).offset for name in fields]
        self.assertEqual([int(n) for n in got.split()], want)


class Results(unittest.TestCase):
    def tearDown(self):
        quillscope.close()

    def test_each_failure_raises_its_exception(self):
        with tempfile.TemporaryDirectory() as work:
            cut = os.path.join(work, "cut.hlp")
            with open(EXAMPLE, "rb") as f, open(cut, "wb") as out:
                out.write(f.read()[:30])  # inside the second topic record
            cases = [
                ("missing file", lambda: quillscope.open(os.path.join(work, "none.hlp")), quillscope.CannotOpenError, -1),
                ("index cut short", lambda: quillscope.open(cut), quillscope.DamagedError, -2),
                ("show with nothing open", lambda: quillscope.show("APPLES"), quillscope.NoFileError, -3),
            ]
            for what, call, error, code in cases:
                with self.subTest(what):
                    quillscope.close()
                    with self.assertRaises(error) as caught:
                        call()
                    self.assertIsInstance(caught.exception, quillscope.QuillScopeError)
                    self.assertEqual(caught.exception.code, code)

    def test_show_without_a_terminal(self):
        quillscope.open(EXAMPLE, mouse=False, beep=lambda: None)
        with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_out:
            saved = os.dup(0), os.dup(1), os.dup(2)
            os.dup2(null_in.fileno(), 0)
            os.dup2(null_out.fileno(), 1)
            os.dup2(null_out.fileno(), 2)
            try:
                for call in (lambda: quillscope.show("APPLES"),
                             lambda: quillscope.show_over(None, [quillscope.Cell("x")] * 6, 3, 2, 0, 0,
                                                          quillscope.MODE_MOUSE)):
                    with self.assertRaises(quillscope.NoTerminalError):
                        call()
            finally:
                for fd, copy in enumerate(saved):
                    os.dup2(copy, fd)
                    os.close(copy)

    def test_show_over_refuses_too_few_cells(self):
        quillscope.open(EXAMPLE)
        for cells, width, height in [([quillscope.Cell()] * 5, 3, 2), ([], 80, 25), ((quillscope.Cell * 2)(), 3, 1)]:
            with self.subTest(count=len(cells), width=width, height=height):
                with self.assertRaises(ValueError):
                    quillscope.show_over("APPLES", cells, width, height)

    def test_settings_take_what_the_library_takes(self):
        # Nothing to see without a terminal; the calls must reach the library
        # with the right argument types (ctypes refuses others).
        quillscope.set_colors(title=15)
        quillscope.set_colors(*range(10))
        quillscope.set_explode(True)
        quillscope.set_cursor(0x0607)
        quillscope.set_placement(quillscope.PLACE_AT, 3, 4)
        quillscope.set_suspend("\x1b[?1049l", b"\x1b[?1049h")
        quillscope.set_suspend()
        header_version = "%d.%d.%d" % tuple(
            header_constants()["QS_VERSION_" + part] for part in ("MAJOR", "MINOR", "PATCH"))
        self.assertEqual(quillscope.version(), header_version)
        # The package's own version follows the library's.
        with open(os.path.join(SOURCE, "python", "pyproject.toml")) as f:
            self.assertIn('\nversion = "%s"\n' % header_version, f.read())


class LaterCalls(unittest.TestCase):
    def tearDown(self):
        quillscope.close()

    def test_language_call_or_a_clear_error(self):
        library = ctypes.CDLL(LIBRARY)
        if hasattr(library, "qs_open_translated"):
            quillscope.open_translated(EXAMPLE)
            self.assertEqual(quillscope.opened_file(), EXAMPLE)
            quillscope.close()
            self.assertIsNone(quillscope.opened_file())
        else:
            for call in (lambda: quillscope.open_translated(EXAMPLE), quillscope.opened_file):
                with self.assertRaisesRegex(quillscope.UnsupportedError, "has no qs_") as caught:
                    call()
                self.assertIsInstance(caught.exception, quillscope.QuillScopeError)
            # The package goes on working.
            quillscope.open(EXAMPLE)


class CursesLibraries(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(ADAPTER):
            self.skipTest("no curses adapter built")
        self.saved = quillscope._python_curses_file

    def tearDown(self):
        quillscope._python_curses_file = self.saved

    def test_python_curses_and_the_adapter_share_ncursesw(self):
        quillscope._check_same_curses(quillscope._adapter())

    def test_another_curses_library_is_refused(self):
        narrow = ctypes.util.find_library("ncurses")
        cases = [("built into the interpreter", None, "built into the interpreter")]
        if narrow:
            ctypes.CDLL(narrow)  # loaded, as Python's curses module would have it
            cases.append(("the narrow curses", narrow, "do not use the same ncursesw"))
        for what, module, message in cases:
            with self.subTest(what):
                quillscope._python_curses_file = lambda: module
                with self.assertRaisesRegex(quillscope.CursesMismatchError, message):
                    quillscope._check_same_curses(quillscope._adapter())

    def test_curses_show_before_initscr(self):
        quillscope.open(EXAMPLE)
        with self.assertRaisesRegex(quillscope.QuillScopeError, "initscr"):
            quillscope.curses_show("APPLES")
        quillscope.close()


class Pip(unittest.TestCase):
    def test_pip_installs_the_package_offline(self):
        if subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode != 0:
            self.skipTest("no pip")
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "python")
            shutil.copytree(os.path.join(SOURCE, "python"), source,
                            ignore=shutil.ignore_patterns("__pycache__", "*.egg-info", "build"))
            target = os.path.join(work, "site")
            run = subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--disable-pip-version-check",
                                  "--target", target, source], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            # Without a recorded path it finds the library on the loader's path.
            env = dict(os.environ, PYTHONPATH=target, LD_LIBRARY_PATH=os.path.dirname(LIBRARY))
            run = subprocess.run([sys.executable, "-c", "import quillscope, sys; sys.stdout.write(quillscope.version() "
                                  "+ ' ' + quillscope.__file__)"], cwd=work, env=env, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            version, path = run.stdout.split(" ", 1)
            self.assertEqual(version, quillscope.version())
            self.assertTrue(path.startswith(target), path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
