#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian root and uses it there as a
# user would: qsmake, qsview in a terminal, man qsview and man qs_open, the
# examples built with pkg-config (without -rpath) by their README's make, and
# the Python package (a topic shown, and help over a Python curses program).
# Slow (a debootstrap the first time, then apt-get inside the root), so run by
# hand, as root, on a machine that reaches Debian's mirrors:
#
#   (cd build && cpack -G DEB)
#   sudo scripts/deb_check.sh build/quillscope_*.deb [CACHE_DIR]
#
# CACHE_DIR (default /var/tmp/quillscope-deb-check) keeps the debootstrapped
# base; each run works in a fresh copy of it. Exit status 0: everything
# worked. Needs debootstrap.
set -u
deb=$(readlink -f "${1:?usage: deb_check.sh QUILLSCOPE.deb [CACHE_DIR]}")
cache=${2:-/var/tmp/quillscope-deb-check}
suite=${QS_DEB_SUITE:-bookworm}
mirror=${QS_DEB_MIRROR:-http://deb.debian.org/debian}
[ -f "$deb" ] || { echo "deb_check: $deb not found"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "deb_check: run as root (debootstrap and chroot)"; exit 2; }
command -v debootstrap >/dev/null || { echo "deb_check: debootstrap missing (apt-get install -y debootstrap)"; exit 2; }

started=$(date +%s)
mkdir -p "$cache"
if [ ! -x "$cache/base/usr/bin/apt-get" ]; then
    echo "deb_check: debootstrap $suite into $cache/base"
    rm -rf "$cache/base"
    debootstrap --variant=minbase "$suite" "$cache/base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log"; echo "deb_check: debootstrap failed"; exit 1; }
fi
root=$cache/root.$$
cleanup() {
    umount "$root/proc" 2>/dev/null
    umount "$root/dev/pts" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
cp -a "$cache/base" "$root"
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/check"
cp "$deb" "$root/tmp/check/"
prepared=$(date +%s)

cat >"$root/tmp/check/inside.sh" <<'INSIDE'
set -u
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 TERM=xterm-256color
failures=0
fail() { echo "deb_check: FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "deb_check: ok: $*"; }
cd /tmp/check
apt-get update -qq >/tmp/check/apt.log 2>&1 || { tail apt.log; echo "deb_check: apt-get update failed"; exit 1; }
t0=$(date +%s)
apt-get install -y -qq ./quillscope_*.deb >>apt.log 2>&1 || { tail -n 30 apt.log; echo "deb_check: the package does not install"; exit 1; }
t1=$(date +%s)
echo "deb_check: apt-get install ./quillscope_*.deb took $((t1 - t0)) s, pulling in: $(grep -oE '^Setting up [^ ]+' apt.log | cut -d' ' -f3 | tr '\n' ' ')"
# What a host author adds to build C programs and read manual pages.
apt-get install -y -qq gcc libc6-dev pkg-config make man-db libncurses-dev python3 >>apt.log 2>&1 ||
    { tail -n 30 apt.log; echo "deb_check: the build tools do not install"; exit 1; }

# run_in_terminal SECONDS KEYS... -- COMMAND: COMMAND in a pseudo-terminal of
# 80 x 25 (script), the keys typed one group a second; the output in out.txt.
run_in_terminal() {
    local seconds=$1
    shift
    local keys=()
    while [ "$1" != "--" ]; do keys+=("$1"); shift; done
    shift
    { sleep 1.5; for k in "${keys[@]}"; do printf "$k"; sleep 1; done; sleep "$seconds"; } |
        script -qfec "stty rows 25 cols 80; $*" /dev/null >out.txt 2>&1
}

qsmake -q /usr/share/doc/quillscope/examples/example.src example.hlp >qsmake.out 2>&1 && [ -s example.hlp ] &&
    pass "qsmake compiled the examples' help ($(stat -c %s example.hlp) bytes)" || fail "qsmake: $(cat qsmake.out)"
qsmake --version | grep -q . && pass "qsmake --version: $(qsmake --version | head -n 1)" || fail "qsmake --version"
run_in_terminal 1 '\033' -- qsview example.hlp APPLES
grep -q "Apples grow on trees" out.txt && pass "qsview showed APPLES in a terminal" || fail "qsview: $(tail -c 300 out.txt)"
man -P cat qsview 2>/dev/null | grep -q "qsview" && pass "man qsview" || fail "man qsview"
for call in qs_open qs_show qs_show_over qs_curses_show qs_close; do
    man -P cat "$call" 2>/dev/null | grep -q "$call" || fail "man $call"
done
pass "man qs_open and the other calls' pages"

# The examples, by their README: copied, built by make with pkg-config.
cp -r /usr/share/doc/quillscope/examples ex && make -C ex >make.log 2>&1 && pass "the examples build (make)" ||
    fail "make in the examples: $(tail -n 20 make.log)"
readelf -d ex/line_mode | grep -qE 'RPATH|RUNPATH' && fail "line_mode was linked with an rpath"
ldd ex/line_mode | grep -qE "libquillscope.so.1 => (/usr)?/lib/libquillscope" && pass "line_mode runs against /usr/lib/libquillscope.so.1" ||
    fail "line_mode: $(ldd ex/line_mode)"
out=$(printf 'help\ncount 2\nquit\n' | ex/line_mode ex/example.hlp 2>&1)
case "$out" in *"help needs a terminal"*"2"*) pass "line_mode runs (no terminal: it says so)" ;; *) fail "line_mode: $out" ;; esac
run_in_terminal 1 'help APPLES\r' '\033' 'quit\r' -- ex/line_mode ex/example.hlp
grep -q "Apples grow on trees" out.txt && pass "line_mode showed help in a terminal" || fail "line_mode in a terminal: $(tail -c 300 out.txt)"
run_in_terminal 1 "\\033OB" "\\033OP" "\\033" q -- ex/curses_items ex/example.hlp
grep -q "Pears ripen" out.txt && pass "curses_items showed help over its screen" || fail "curses_items: $(tail -c 300 out.txt)"

# The Python package, with Debian's python3.
python3 -c 'import quillscope, sys; print(quillscope.version(), quillscope.__file__)' >py.out 2>&1 &&
    pass "python3 imports quillscope $(cat py.out)" || fail "import quillscope: $(cat py.out)"
run_in_terminal 1 'x' '\033' -- python3 ex/python_help.py ex/example.hlp APPLES
grep -q "Apples grow on trees" out.txt && grep -q "show: QS_OK after 1 refused keys" out.txt &&
    pass "python_help.py showed APPLES and got QS_OK" || fail "python_help.py: $(tail -c 300 out.txt)"
run_in_terminal 1 '\033OP' '\033' 'q' -- python3 ex/python_curses.py ex/example.hlp
grep -q "Apples grow on trees" out.txt && grep -q "Fruit stand (Python)" out.txt &&
    pass "python_curses.py showed help over its curses screen" || fail "python_curses.py: $(tail -c 300 out.txt)"

# Removed, it leaves nothing behind (Python's byte code of the package included).
apt-get remove -y -qq quillscope >>apt.log 2>&1 || fail "apt-get remove quillscope"
left=$(ls -d /usr/bin/qsview /usr/lib/python3/dist-packages/quillscope /usr/share/doc/quillscope /usr/lib/libquillscope* 2>/dev/null)
[ -z "$left" ] && pass "apt-get remove leaves nothing behind" || fail "left after apt-get remove: $left"
exit $((failures > 0))
INSIDE
chroot "$root" /bin/bash /tmp/check/inside.sh
status=$?
finished=$(date +%s)
echo "deb_check: root prepared in $((prepared - started)) s, checks took $((finished - prepared)) s; status $status"
exit $status
