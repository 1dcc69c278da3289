#!/usr/bin/env bash
# Every man page under docs/man formats without a single groff warning.
# Usage: bash man_pages_test.sh SOURCE_DIR (exit 0: pass).
set -u
status=0
for page in "${1:?source directory}"/docs/man/*.[1-8]; do
    warnings=$(groff -t -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
exit $status
