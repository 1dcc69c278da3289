#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing.
# Non-interactive; does nothing on a machine that has everything.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v tmux >/dev/null 2>&1 || need+=(tmux)
command -v python3 >/dev/null 2>&1 || need+=(python3)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/ncurses.h ] || need+=(libncurses-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
command -v groff >/dev/null 2>&1 || need+=(groff-base)
# md4c parses Markdown for qsimport.
[ -e /usr/include/md4c.h ] || need+=(libmd4c-dev)
for extra in "$@"; do
  case "$extra" in
    # The Unicode Character Database, for scripts/gen_unicode_tables.py only:
    # the build uses the tables generated from it and committed.
    unicode-data) [ -e /usr/share/unicode/EastAsianWidth.txt ] || need+=(unicode-data) ;;
    clang) command -v clang++ >/dev/null 2>&1 || need+=(clang) ;;
    ncompress) command -v compress >/dev/null 2>&1 || need+=(ncompress) ;;
  esac
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
