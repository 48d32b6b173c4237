#!/usr/bin/env bash
# tavo-server --backup while desks are being served: each copy is a whole, consistent store
# that a server opens; a failed backup leaves the earlier copy as it was.
set -euo pipefail
server="$1"
load="$2"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/server.log" 2>/dev/null; exit 1; }

"$server" --port 0 --db "$work/tavo.db" --port-file "$work/port" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "tavo-server did not start"

"$load" --port "$(cat "$work/port")" --clients 3 --transactions 6 --seconds 60 >"$work/load.log" 2>&1 &
load_pid=$!
pids+=($load_pid)
copies=0
while kill -0 "$load_pid" 2>/dev/null && [ $copies -lt 20 ]; do
    "$server" --db "$work/tavo.db" --backup "$work/backup/tavo-backup.db" >/dev/null \
        || fail "the backup failed while desks were served"
    copies=$((copies + 1))
    [ "$(sqlite3 "$work/backup/tavo-backup.db" 'PRAGMA integrity_check')" = ok ] \
        || fail "copy $copies is not intact"
    # Every boleto in the copy has its items: a snapshot, never half a request.
    orphans=$(sqlite3 "$work/backup/tavo-backup.db" \
        "SELECT COUNT(*) FROM LANCAMENTO l WHERE NOT EXISTS
           (SELECT 1 FROM LANCAMENTO_ITEM i WHERE i.BOLETO_DIV = l.BOLETO_DIV)")
    [ "$orphans" = 0 ] || fail "copy $copies holds a boleto without its items"
done
wait "$load_pid" || fail "the desks failed while the backups ran: $(cat "$work/load.log")"
grep -q "transactions: 18 " "$work/load.log" || fail "not every desk transaction went through"

# The last copy, taken now, holds every boleto and is a store a server opens and serves.
"$server" --db "$work/tavo.db" --backup "$work/backup/tavo-backup.db" >/dev/null
[ "$(sqlite3 "$work/backup/tavo-backup.db" 'SELECT COUNT(*) FROM LANCAMENTO')" = \
  "$(sqlite3 "$work/tavo.db" 'SELECT COUNT(*) FROM LANCAMENTO')" ] || fail "the last copy lacks boletos"
"$server" --port 0 --db "$work/backup/tavo-backup.db" --port-file "$work/port2" >"$work/server2.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do [ -s "$work/port2" ] && break; sleep 0.1; done
[ -s "$work/port2" ] || fail "a server does not open the copy: $(cat "$work/server2.log")"

# A backup that cannot be made says why, exits 1 and keeps the earlier copy.
before=$(sha256sum <"$work/backup/tavo-backup.db")
if "$server" --db "$work/missing.db" --backup "$work/backup/tavo-backup.db" 2>"$work/err"; then
    fail "a backup of a missing store succeeded"
fi
grep -q "não existe" "$work/err" || fail "no reason given: $(cat "$work/err")"
printf 'not a database at all, just text\n%.0s' $(seq 1 200) >"$work/garbage.db"
if "$server" --db "$work/garbage.db" --backup "$work/backup/tavo-backup.db" 2>"$work/err"; then
    fail "a backup of a file that is no store succeeded"
fi
[ "$(sha256sum <"$work/backup/tavo-backup.db")" = "$before" ] || fail "a failed backup touched the earlier copy"
[ ! -e "$work/backup/tavo-backup.db.part" ] || fail "a failed backup left its partial file"
echo "PASS: $copies copies taken while serving, each whole; failures refused with a reason"
