# Where the C libraries were installed. cmake --install writes this file with
# the installed paths; a package installed by pip leaves them None and finds
# the libraries on the dynamic loader's search path.
LIBRARY = None
CURSES_LIBRARY = None
