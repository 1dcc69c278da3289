#!/usr/bin/env python3
"""Measures qsview on a terminal of its own (a pseudo-terminal, 80 x 25):

1. the CPU time it uses over 10 s of waiting for a key (target: under 1 % of
   one core) and its wake-ups (the kernel's count of voluntary context
   switches);
2. the bytes it writes to the terminal for the full first screen, a page flip
   and a link move (target for a link move: under 200 bytes);
3. the time from a key to the updated screen (the last byte of the update),
   median over many keys; and the time a lone Esc takes to end the viewer.

Usage: viewer_bench.py QSVIEW HELPFILE [IDLE_SECONDS]
"""
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time

QUIET = 0.15  # an update is over when the viewer writes nothing for this long


def spawn(qsview, helpfile):
    pid, master = pty.fork()
    if pid == 0:
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
        os.execve(qsview, [qsview, helpfile], env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, master


def read_burst(master, first_timeout=2.0):
    """Reads one update: returns (bytes, time of first byte, time of last byte)."""
    data = b""
    first = last = None
    deadline = time.monotonic() + first_timeout
    while True:
        timeout = QUIET if data else max(0.0, deadline - time.monotonic())
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        now = time.monotonic()
        if first is None:
            first = now
        last = now
        data += chunk
    return data, first, last


def key(master, sequence):
    sent = time.monotonic()
    os.write(master, sequence)
    data, first, last = read_burst(master)
    return data, sent, first, last


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def wake_ups(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    qsview, helpfile = sys.argv[1], sys.argv[2]
    idle_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    pid, master = spawn(qsview, helpfile)

    first_screen, _, _ = read_burst(master, 5.0)
    if b"Page" not in first_screen:
        print("qsview did not show its first page")
        return 1

    # Bytes: a link move each way, a page flip each way (taken several times).
    down, up, pgdn, pgup = b"\x1b[B", b"\x1b[A", b"\x1b[6~", b"\x1b[5~"
    link_moves, page_flips, latencies, first_bytes = [], [], [], []
    for _ in range(25):
        for sequence, sizes in ((down, link_moves), (up, link_moves), (pgdn, page_flips), (pgup, page_flips)):
            data, sent, first, last = key(master, sequence)
            if not data:
                print("no update after a key")
                return 1
            sizes.append(len(data))
            latencies.append(last - sent)
            first_bytes.append(first - sent)

    # A full repaint without the opening animation: a resize (wider, then back
    # to 80 x 25) makes the viewer draw everything again.
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 81, 0, 0))
    read_burst(master)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    repaint, _, _ = read_burst(master)

    # Idle: nothing typed for idle_seconds.
    before_cpu, before_wakes, before = cpu_seconds(pid), wake_ups(pid), time.monotonic()
    quiet_bytes = 0
    while time.monotonic() - before < idle_seconds:
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            quiet_bytes += len(os.read(master, 65536))
    idle_cpu = cpu_seconds(pid) - before_cpu
    idle_wakes = wake_ups(pid) - before_wakes
    idle_wall = time.monotonic() - before

    # A lone Esc ends the viewer: time to its exit.
    sent = time.monotonic()
    os.write(master, b"\x1b")
    while True:
        ready, _, _ = select.select([master], [], [], 2.0)
        if not ready:
            break
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    _, status = os.waitpid(pid, 0)
    esc_time = time.monotonic() - sent

    print("qsview on an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8)")
    print("  idle CPU over %.1f s:          %.3f %% of one core (target < 1 %%); %d bytes written"
          % (idle_wall, 100.0 * idle_cpu / idle_wall, quiet_bytes))
    print("  idle wake-ups:                 %.2f a second (voluntary context switches)" % (idle_wakes / idle_wall))
    print("  bytes, full first screen:      %d (the window grows in steps)" % len(first_screen))
    print("  bytes, full repaint:           %d (after a resize)" % len(repaint))
    print("  bytes, page flip (median):     %d  (min %d, max %d)"
          % (statistics.median(page_flips), min(page_flips), max(page_flips)))
    print("  bytes, link move (median):     %d  (min %d, max %d; target < 200)"
          % (statistics.median(link_moves), min(link_moves), max(link_moves)))
    print("  key to updated screen, median: %.2f ms (first byte %.2f ms; %d keys)"
          % (1000 * statistics.median(latencies), 1000 * statistics.median(first_bytes), len(latencies)))
    print("  lone Esc to the viewer's end:  %.1f ms (exit status %d)"
          % (1000 * esc_time, os.waitstatus_to_exitcode(status)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
