#!/usr/bin/env bash
# tavo-load against a real tavo-server: a few desks, a few boletos each, then the store
# check must find every boleto whole.
set -euo pipefail
server="$1"
load="$2"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# The server's day fixed at the start: a run across midnight keeps one day's amounts.
"$server" --port 0 --db "$work/tavo.db" --port-file "$work/port" --today "$(date +%F)" \
  >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { cat "$work/server.log"; exit 1; }
"$load" --port "$(cat "$work/port")" --clients 3 --transactions 4 --seconds 60 \
  --journal "$work/journal" --check-db "$work/tavo.db" --since 900000 | tee "$work/out"
grep -q "transactions: 12 " "$work/out"
grep -q "12 boletos found whole" "$work/out"
