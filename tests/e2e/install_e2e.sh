#!/usr/bin/env bash
# The installed tree as a host author meets it: cmake --install into a
# temporary prefix, then the line-mode example built outside the source tree
# as C, with pkg-config and with find_package(QuillScope), against the shared
# and the static library, and run (without a terminal it must say that help
# needs one and go on); the curses example the same two ways. Also: the shared
# library exports qs_ names only, the static archives hold no test hook and
# none of the compiler's encoder, and quillscope.h compiles as C and C++
# before and after the curses headers.
# Usage: bash install_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
source_dir=${2:?source directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "install_e2e: FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "install_e2e: install failed"; exit 1; }
for f in bin/qsmake bin/qsview include/quillscope.h share/man/man1/qsview.1 share/man/man1/qsmake.1 share/man/man1/qsdump.1 share/man/man3/quillscope.3 share/man/man5/quillscope.5; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done
# qsimport is built where md4c was found.
if [ -x "$build/qsimport" ]; then
    for f in bin/qsimport share/man/man1/qsimport.1; do
        [ -e "$prefix/$f" ] || fail "$f not installed"
    done
fi
libdir=$(dirname "$(find "$prefix" -name libquillscope.a | head -n 1)")
[ -f "$libdir/libquillscope.a" ] || fail "libquillscope.a not installed"
[ -L "$libdir/libquillscope.so" ] && [ -e "$libdir/libquillscope.so.1" ] || fail "libquillscope.so.1 and its link not installed"

# Only the public names leave the shared library.
others=$(nm -D --defined-only "$libdir/libquillscope.so.1" | awk '{print $3}' | grep -v '^qs_' | grep -v '^_' || true)
[ -z "$others" ] || fail "the shared library exports more than qs_ names: $(echo $others | head -c 200)"
nm -D --defined-only "$libdir/libquillscope.so.1" | grep -q ' qs_show$' || fail "qs_show not exported"

# What ships holds no test hook (the resets, the failure injection, the slot
# probe: the tests' build only) and none of the compiler's encoder, its topic
# index or its large-page tables.
test_hooks='library_reset|host_interface_reset|reader_reset|page_reset|help_reset_settings|guest_reset|win_reset'
test_hooks+='|label_reset|mouse_reset|alloc_fail_after|alloc_failures_armed|alloc_failing_now'
test_hooks+='|lzw_find_slot|lzw_put_code|lzw_next_code|lzw_code_entry|lzw_topics_begun'
compiler_only='lzw_encoder_open|lzw_encoder_close|lzw_begin_topic|lzw_add_byte|lzw_add_bytes|lzw_end_topic'
compiler_only+='|lzw_encoder_create|lzw_encoder_destroy|lzw_stream_room|lzw_encode_topic|lzw_encode_two_topics'
compiler_only+='|topic_index_add|topic_index_write|topic_index_clear'
compiler_only+='|alloc_get_table|alloc_get_spare_table|alloc_free_table'
for archive in libquillscope.a libquillscope-curses.a; do
    [ -f "$libdir/$archive" ] || continue
    # External names only: the terminal backends' own static mouse_reset stays.
    held=$(nm -C -g --defined-only "$libdir/$archive" | grep -oE " qs::($test_hooks|$compiler_only)\(" |
           sort -u || true)
    [ -z "$held" ] || fail "$archive holds test hooks or the compiler's encoder:$(echo $held)"
done
# The check above sees the library's own names.
nm -C -g --defined-only "$libdir/libquillscope.a" | grep -q ' qs::alloc_get(' || fail "nm shows no qs:: names"

"$prefix/bin/qsmake" "$source_dir/examples/example.src" "$work/example.hlp" </dev/null >"$work/qsmake.log" 2>&1 || fail "installed qsmake failed: $(cat "$work/qsmake.log")"

# A run with no terminal: help cannot be shown, the program says so and goes on.
check_run() {
    local program=$1 how=$2
    local out
    out=$(printf 'help\ncount 2\nquit\n' | env LD_LIBRARY_PATH="$libdir" "$program" "$work/example.hlp" 2>&1 </dev/stdin)
    case "$out" in
        *"help needs a terminal"*"> 1"*"2"*) ;;
        *) fail "$how: unexpected output: $out" ;;
    esac
}

export PKG_CONFIG_PATH=$libdir/pkgconfig
example=$source_dir/examples/line_mode.c
# cc_host WHAT OUTPUT ARGUMENTS...: a C host built with warnings as errors;
# a failure named WHAT with the compiler's messages when it does not build.
cc_host() {
    local what=$1 output=$2
    shift 2
    cc -Wall -Wextra -Werror "$@" -o "$output" 2>"$work/cc.log" && return 0
    fail "$what: $(cat "$work/cc.log")"
    return 1
}
if cc_host "pkg-config, shared" "$work/pc_shared" "$example" $(pkg-config --cflags --libs quillscope); then
    check_run "$work/pc_shared" "pkg-config, shared"
    LD_LIBRARY_PATH=$libdir ldd "$work/pc_shared" | grep -q "libquillscope.so.1 => $libdir/" || fail "pkg-config, shared: not linked against the installed libquillscope.so.1"
fi
if cc_host "pkg-config, static" "$work/pc_static" -static-libgcc "$example" $(pkg-config --cflags quillscope) \
      "$libdir/libquillscope.a" $(pkg-config --static --libs-only-l quillscope | sed 's/-lquillscope//'); then
    check_run "$work/pc_static" "pkg-config, static"
    ldd "$work/pc_static" | grep -q libquillscope && fail "pkg-config, static: still needs the shared library"
fi

# find_package, as C, against each library.
mkdir -p "$work/host"
cp "$example" "$work/host/line_mode.c"
cat >"$work/host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(host LANGUAGES C CXX)
find_package(QuillScope REQUIRED)
add_executable(with_shared line_mode.c)
target_link_libraries(with_shared PRIVATE QuillScope::quillscope)
add_executable(with_static line_mode.c)
target_link_libraries(with_static PRIVATE QuillScope::quillscope_static)
# A C program linking a C++ static library links with the C++ driver.
set_target_properties(with_static PROPERTIES LINKER_LANGUAGE CXX)
CMAKE
# Builds the CMake project in directory $1 against the installed tree; a
# failure named $2 with the end of the build's log when it does not build.
cmake_host() {
    cmake -S "$1" -B "$1/build" -DCMAKE_PREFIX_PATH="$prefix" >"$1.log" 2>&1 &&
        cmake --build "$1/build" >>"$1.log" 2>&1 && return 0
    fail "$2: $(tail -n 20 "$1.log")"
    return 1
}
if cmake_host "$work/host" "find_package build"; then
    check_run "$work/host/build/with_shared" "find_package, shared"
    check_run "$work/host/build/with_static" "find_package, static"
fi

# The curses adapter: its header and libraries, and the curses example built
# with pkg-config and with find_package (QuillScope::curses); run without its
# help file, it says how it is used.
for f in include/quillscope_curses.h; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -f "$libdir/libquillscope-curses.a" ] && [ -e "$libdir/libquillscope-curses.so.1" ] || fail "the curses adapter's libraries not installed"
check_usage() {
    local out
    out=$(env LD_LIBRARY_PATH="$libdir" "$1" 2>&1)
    [ $? = 2 ] && case "$out" in *usage*) true ;; *) false ;; esac || fail "$2: unexpected output: $out"
}
curses_example=$source_dir/examples/curses_items.c
if cc_host "curses, pkg-config" "$work/curses_pc" "$curses_example" $(pkg-config --cflags --libs quillscope-curses ncursesw); then
    check_usage "$work/curses_pc" "curses, pkg-config"
fi
mkdir -p "$work/curses_host"
cp "$curses_example" "$work/curses_host/curses_items.c"
cat >"$work/curses_host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(curses_host LANGUAGES C CXX)
find_package(QuillScope REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
add_executable(curses_items curses_items.c)
target_link_libraries(curses_items PRIVATE QuillScope::curses PkgConfig::NCURSESW)
CMAKE
cmake_host "$work/curses_host" "curses, find_package" && check_usage "$work/curses_host/build/curses_items" "curses, find_package"

# A project in C alone (no C++ enabled) links the static targets as they are:
# the C++ runtime comes with them.
mkdir -p "$work/c_only"
cp "$example" "$work/c_only/line_mode.c"
cp "$curses_example" "$work/c_only/curses_items.c"
cat >"$work/c_only/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(c_only LANGUAGES C)
find_package(QuillScope REQUIRED)
add_executable(line_mode line_mode.c)
target_link_libraries(line_mode PRIVATE QuillScope::quillscope_static)
if(TARGET QuillScope::curses_static)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
  add_executable(curses_items curses_items.c)
  target_link_libraries(curses_items PRIVATE QuillScope::curses_static PkgConfig::NCURSESW)
endif()
CMAKE
if cmake_host "$work/c_only" "a C-only project, static targets"; then
    check_run "$work/c_only/build/line_mode" "C-only, static"
    ldd "$work/c_only/build/line_mode" | grep -q libquillscope && fail "C-only, static: needs the shared library"
    check_usage "$work/c_only/build/curses_items" "C-only, curses static"
fi
# pkg-config --static alone links a C host against the archives.
if cc_host "pkg-config --static" "$work/pc_static_only" "$example" -static-libgcc \
      $(pkg-config --static --cflags --libs quillscope | sed "s|-lquillscope|$libdir/libquillscope.a|"); then
    check_run "$work/pc_static_only" "pkg-config --static"
fi

# The header with the curses headers, in either order, as C and as C++.
for order in "curses first" "quillscope first"; do
    if [ "$order" = "curses first" ]; then
        printf '#include <ncurses.h>\n#include <term.h>\n#include <quillscope.h>\n' >"$work/order.c"
    else
        printf '#include <quillscope.h>\n#include <ncurses.h>\n#include <term.h>\n' >"$work/order.c"
    fi
    printf 'int main(void) { return qs_open("x", 0, 0) == QS_OK; }\n' >>"$work/order.c"
    cp "$work/order.c" "$work/order.cpp"
    cc -Wall -Wextra -Werror -c "$work/order.c" -I"$prefix/include" -o "$work/order_c.o" 2>"$work/cc.log" || fail "C, $order: $(cat "$work/cc.log")"
    c++ -Wall -Wextra -Werror -c "$work/order.cpp" -I"$prefix/include" -o "$work/order_cpp.o" 2>"$work/cc.log" || fail "C++, $order: $(cat "$work/cc.log")"
done

# The installed examples, built as their README says: copied, then make with
# pkg-config and the installed qsmake; the Python ones with the installed
# package, which loads the library from where it was installed.
examples=$prefix/share/doc/quillscope/examples
for f in README.md Makefile line_mode.c curses_items.c example.src python_help.py python_curses.py; do
    [ -f "$examples/$f" ] || fail "examples/$f not installed"
done
cp -r "$examples" "$work/examples"
if make -C "$work/examples" PKG_CONFIG_PATH="$PKG_CONFIG_PATH" QSMAKE="$prefix/bin/qsmake" \
       CFLAGS="-Wall -Wextra -Werror" >"$work/make.log" 2>&1; then
    check_run "$work/examples/line_mode" "installed examples, line_mode"
    check_usage "$work/examples/curses_items" "installed examples, curses_items"
    out=$(cd "$work" && env PYTHONPATH="$prefix/lib/python3/dist-packages" python3 "$work/examples/python_help.py" \
          "$work/examples/example.hlp" APPLES </dev/null 2>&1)
    case "$out" in
        "QuillScope 1."*"show: QS_NO_TERMINAL after 0 refused keys") ;;
        *) fail "installed python_help.py: $out" ;;
    esac
else
    fail "make in the installed examples: $(tail -n 20 "$work/make.log")"
fi
grep -q "^LIBRARY = '$libdir/libquillscope.so.1'$" "$prefix/lib/python3/dist-packages/quillscope/_paths.py" ||
    fail "the Python package does not record the installed library: $(cat "$prefix/lib/python3/dist-packages/quillscope/_paths.py")"

[ "$failures" -eq 0 ] && echo "install_e2e: pass"
exit $((failures > 0))
