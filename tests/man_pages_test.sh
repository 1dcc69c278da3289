#!/usr/bin/env bash
# Every man page under docs/man formats without a single groff warning. Given
# the build directory as well: every function of the public headers is named
# in quillscope(3)'s NAME line, and after cmake --install `man FUNCTION`
# shows quillscope(3) through a page of its own.
# Usage: bash man_pages_test.sh SOURCE_DIR [BUILD_DIR] (exit 0: pass).
set -u
source_dir=${1:?source directory}
build=${2:-}
status=0
for page in "$source_dir"/docs/man/*.[1-8]; do
    warnings=$(groff -t -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
[ -n "$build" ] || exit $status

fail() { echo "man_pages: FAIL: $*"; status=1; }
calls=$(cat "$source_dir/include/quillscope.h" "$source_dir/adapters/quillscope_curses.h" |
        grep -oE '^[a-z][a-z_ ]* \**qs_[a-z_0-9]+\(' | grep -oE 'qs_[a-z_0-9]+')
[ "$(echo "$calls" | wc -l)" -ge 11 ] || fail "the headers' functions were not found: $calls"
names=$(sed -n '/^\.SH NAME/{n;p;q}' "$source_dir/docs/man/quillscope.3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for call in $calls; do
    case ", $names " in *", $call "* | *", $call,"*) ;; *) fail "quillscope(3) does not name $call in NAME" ;; esac
    page=$work/prefix/share/man/man3/$call.3
    [ -f "$page" ] || { fail "$call.3 not installed"; continue; }
    if command -v man >/dev/null; then
        shown=$(MANPATH=$work/prefix/share/man MANWIDTH=200 man -P cat "$call" 2>&1)
        case "$shown" in *QUILLSCOPE*"$call"*) ;; *) fail "man $call: $(echo "$shown" | head -n 3)" ;; esac
    fi
done
exit $status
