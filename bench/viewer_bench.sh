#!/usr/bin/env bash
# The viewer on a terminal, in two parts:
# 1. idle in tmux (80 x 25): qsview waits for a key on the guide; after its
#    first second, the kernel's count of its context switches
#    (/proc/PID/status voluntary_ctxt_switches: each one a wake-up from a
#    wait) and its CPU time (/proc/PID/schedstat, nanoseconds) are taken over
#    IDLE_SECONDS (default 10) of nothing typed. Target: at most a few
#    wake-ups a second, 0.0 % CPU.
# 2. on a pseudo-terminal of its own (bench/viewer_bench.py): idle CPU, bytes
#    written for the first screen, a page flip and a link move, and
#    key-to-screen latency. Skipped with IDLE_ONLY=1.
# Usage: bench/viewer_bench.sh [BUILD_DIR]   (default: build; builds qsview and
# the guide there when they are missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
idle_seconds=${IDLE_SECONDS:-10}
if [ ! -x "$build/qsview" ] || [ ! -f "$build/quillscope.hlp" ]; then
    cmake -S "$here/.." -B "$build" >/dev/null
    cmake --build "$build" --target qsview guide -j2 >/dev/null
fi
qsview=$(cd "$(dirname "$build/qsview")" && pwd)/qsview
help_file=$(cd "$(dirname "$build/quillscope.hlp")" && pwd)/quillscope.hlp

command -v tmux >/dev/null || { echo "viewer_bench: tmux missing"; exit 1; }
sock=qs-viewer-bench-$$
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; }
trap cleanup EXIT

# field NAME PID: a counter of /proc/PID/status.
field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$2/status"; }
# CPU time in nanoseconds (schedstat), or clock ticks turned into them.
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        awk '{ print $1 }' "/proc/$1/schedstat"
    else
        awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print ($12 + $13) * 1000000000 / hz }' "/proc/$1/stat"
    fi
}

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
    "TERM=tmux-256color exec '$qsview' '$help_file'"
pid=$(tmux -L "$sock" display-message -p '#{pane_pid}')
for _ in $(seq 100); do
    tmux -L "$sock" capture-pane -p | grep -q 'Page 1 of' && break
    sleep 0.05
done
tmux -L "$sock" capture-pane -p | grep -q 'Page 1 of' || { echo "viewer_bench: qsview showed no page"; exit 1; }
sleep 1
voluntary=$(field voluntary_ctxt_switches "$pid")
involuntary=$(field nonvoluntary_ctxt_switches "$pid")
cpu=$(cpu_ns "$pid")
start=$(date +%s%N)
sleep "$idle_seconds"
voluntary=$(( $(field voluntary_ctxt_switches "$pid") - voluntary ))
involuntary=$(( $(field nonvoluntary_ctxt_switches "$pid") - involuntary ))
cpu=$(( $(cpu_ns "$pid") - cpu ))
wall=$(( $(date +%s%N) - start ))
tmux -L "$sock" send-keys Escape
awk -v v="$voluntary" -v i="$involuntary" -v c="$cpu" -v w="$wall" 'BEGIN {
    s = w / 1e9
    printf "qsview idle in tmux (80 x 25), after its first second, over %.1f s:\n", s
    printf "  wake-ups:  %.2f a second (%d voluntary context switches; %d involuntary)\n", v / s, v, i
    printf "  CPU:       %.3f %% of one core (%.3f ms)\n", 100 * c / w, c / 1e6
}'

[ "${IDLE_ONLY:-0}" = 1 ] && exit 0
python3 "$here/viewer_bench.py" "$qsview" "$help_file" "$idle_seconds"
