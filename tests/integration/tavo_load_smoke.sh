#!/usr/bin/env bash
# tavo-load against a real tavo-server: a few desks, a few boletos each, then the store
# check must find every boleto whole; once in clear and once over TLS, with a certificate
# made here.
set -euo pipefail
server="$1"
load="$2"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# round NAME CLIENTS TRANSACTIONS [server options] -- [tavo-load options]
round() {
  local name="$1" clients="$2" transactions="$3"
  shift 3
  local server_args=() load_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do server_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  load_args=("$@")
  local dir="$work/$name"
  mkdir -p "$dir"
  # The server's day fixed at the start: a run across midnight keeps one day's amounts.
  "$server" --port 0 --db "$dir/tavo.db" --port-file "$dir/port" --today "$(date +%F)" \
    ${server_args[@]+"${server_args[@]}"} >"$dir/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -s "$dir/port" ] && break; sleep 0.1; done
  [ -s "$dir/port" ] || { cat "$dir/server.log"; exit 1; }
  "$load" --port "$(cat "$dir/port")" --clients "$clients" --transactions "$transactions" \
    --seconds 60 --journal "$dir/journal" --check-db "$dir/tavo.db" --since 900000 \
    ${load_args[@]+"${load_args[@]}"} | tee "$dir/out"
  local total=$((clients * transactions))
  grep -q "transactions: $total " "$dir/out"
  grep -q "$total boletos found whole" "$dir/out"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

round clear 3 4

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$work/tls.key" -out "$work/tls.crt" 2>/dev/null
round tls 2 2 --tls-cert "$work/tls.crt" --tls-key "$work/tls.key" -- \
  --tls --ca-file "$work/tls.crt"
grep -q "sessão iniciada: 127.0.0.1 (TLS)" "$work/tls/server.log"
