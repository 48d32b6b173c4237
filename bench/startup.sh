#!/usr/bin/env bash
# Runs bench_startup on a virtual X display. Usage: bench/startup.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
exec xvfb-run -a -s '-screen 0 1280x800x24' "$dir/bench/bench_startup"
