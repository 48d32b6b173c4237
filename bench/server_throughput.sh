#!/usr/bin/env bash
# Desk transactions per second of a tavo-server under tavo-load (lookup, debt list, boleto
# with its PDF), at several desk counts, and the same against a baseline server binary in
# alternating pairs, so that a machine whose speed drifts still gives fair ratios.
#
# Usage: bench/server_throughput.sh [-s SECONDS] [-r ROUNDS] [-d "10 50"]
#                                   [-b BASELINE_SERVER] [-L BASELINE_LOAD] SERVER LOAD
# Each run starts a fresh server on a new SQLite store with its demo data, runs the desks,
# then checks the store against the boletos received (a run with a problem is flagged).
# Prints each run, then per desk count the medians and the median of the pair ratios.
set -euo pipefail

seconds=20
rounds=3
desks="10 50"
baseline=""
baselineLoad=""
while getopts "s:r:d:b:L:h" opt; do
  case "$opt" in
    s) seconds="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    d) desks="$OPTARG" ;;
    b) baseline="$OPTARG" ;;
    L) baselineLoad="$OPTARG" ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { sed -n '2,10p' "$0"; exit 2; }
server="$1"
load="$2"
baselineLoad="${baselineLoad:-$load}"

work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# run SERVER LOAD DESKS -> "tx/s p50 p99 ok|PROBLEM"
run() {
  local srv="$1" ld="$2" n="$3" dir
  dir="$(mktemp -d "$work/run.XXXX")"
  "$srv" --port 0 --db "$dir/tavo.db" --port-file "$dir/port" --today "$(date +%F)" \
    >"$dir/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -s "$dir/port" ] && break; sleep 0.1; done
  [ -s "$dir/port" ] || { cat "$dir/server.log" >&2; exit 1; }
  "$ld" --port "$(cat "$dir/port")" --clients "$n" --seconds "$seconds" \
    --journal "$dir/journal" --check-db "$dir/tavo.db" --since 900000 >"$dir/out" 2>&1 || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  awk '
    /^transactions:/ { gsub(/[(),\/s]/, "", $3); tx = $3; failed = $5 }
    /^call latency ms:/ { p50 = $5; p99 = $9 }
    /^store:/ { store = ($3 == "ok;") ? "ok" : "PROBLEM" }
    /^PROBLEM/ { store = "PROBLEM" }
    END { if (failed > 0) store = store "+failed" failed
          printf "%s %s %s %s\n", tx, p50, p99, store }' "$dir/out"
  rm -rf "$dir"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-6s %-5s %-9s %10s %10s %10s  %s\n' desks round binary "tx/s" "call p50" "call p99" store
for n in $desks; do
  : >"$work/new.$n"
  : >"$work/base.$n"
  : >"$work/ratio.$n"
  for r in $(seq 1 "$rounds"); do
    # Alternate which binary goes first in each round.
    order="new base"
    [ -n "$baseline" ] && [ $((r % 2)) -eq 0 ] && order="base new"
    [ -z "$baseline" ] && order="new"
    for which in $order; do
      if [ "$which" = new ]; then res="$(run "$server" "$load" "$n")"
      else res="$(run "$baseline" "$baselineLoad" "$n")"; fi
      echo "$res" >>"$work/$which.$n"
      read -r tx p50 p99 store <<<"$res"
      printf '%-6s %-5s %-9s %10s %10s %10s  %s\n' "$n" "$r" "$which" "$tx" "$p50" "$p99" "$store"
    done
    if [ -n "$baseline" ]; then
      a="$(tail -1 "$work/new.$n" | cut -d' ' -f1)"
      b="$(tail -1 "$work/base.$n" | cut -d' ' -f1)"
      awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.3f\n", a / b }' >>"$work/ratio.$n"
    fi
  done
done

echo
printf '%-6s %-9s %12s %14s %14s\n' desks binary "median tx/s" "median p50 ms" "median p99 ms"
for n in $desks; do
  for which in new base; do
    [ -s "$work/$which.$n" ] || continue
    printf '%-6s %-9s %12s %14s %14s\n' "$n" "$which" \
      "$(cut -d' ' -f1 "$work/$which.$n" | median)" \
      "$(cut -d' ' -f2 "$work/$which.$n" | median)" \
      "$(cut -d' ' -f3 "$work/$which.$n" | median)"
  done
  if [ -s "$work/ratio.$n" ]; then
    printf '%-6s ratio new/base, pair by pair: %s  median %s\n' "$n" \
      "$(tr '\n' ' ' <"$work/ratio.$n")" "$(median <"$work/ratio.$n")"
  fi
done
