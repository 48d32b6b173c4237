#!/usr/bin/env bash
# A PostgreSQL of the tests' own: postgres_fixture.sh start|stop STATE_DIR
#
# start: initdb in a temporary folder owned by an unprivileged user (the postgres server
# refuses to run as root), a free loopback port, password authentication, and two roles:
# "tavo" (owns the test databases) and "tavo_leitura" (free queries). STATE_DIR gets
#   url      postgresql://tavo@127.0.0.1:PORT   (a database name goes after a slash)
#   pgpass   the passwords, for PGPASSFILE
#   data     the path of the cluster's folder
# stop: stops the server and removes its folder. Any failure ends with a message and a
# non-zero status: the tests that need the database then fail, they are never skipped.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state folder}
fail() { echo "postgres_fixture: $*" >&2; exit 1; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[ -x "$bindir/initdb" ] || fail "initdb not found under /usr/lib/postgresql/*/bin (Debian package postgresql)"

# The unprivileged user that runs the server when we are root.
runas=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=tavo-pgtest
  if ! id -u "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner" \
      || fail "cannot create the system user $owner"
  fi
  runas=(runuser -u "$owner" --)
fi

stop() {
  [ -f "$state/data" ] || return 0
  local data
  data=$(cat "$state/data")
  if [ -d "$data/db" ]; then
    "${runas[@]}" "$bindir/pg_ctl" -D "$data/db" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$data"
  rm -f "$state/data" "$state/url" "$state/pgpass"
}

case "$action" in
stop)
  stop
  exit 0
  ;;
start) ;;
*) fail "unknown action $action" ;;
esac

mkdir -p "$state"
stop # what an interrupted run left behind
data=$(mktemp -d /tmp/tavo-pg.XXXXXX)
echo "$data" >"$state/data"
chown "$owner" "$data"
chmod 700 "$data"
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
printf '%s\n' "$password" >"$data/pw"
chown "$owner" "$data/pw"

"${runas[@]}" "$bindir/initdb" -D "$data/db" -U tavo_admin --pwfile="$data/pw" \
  --auth=scram-sha-256 -E UTF8 --no-locale >"$data/initdb.log" 2>&1 \
  || fail "initdb failed: $(tail -n 5 "$data/initdb.log")"

started=
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 30000))
  if "${runas[@]}" "$bindir/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 30 \
    -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" \
    start >/dev/null 2>&1; then
    started=yes
    break
  fi
done
[ -n "$started" ] || fail "the server did not start: $(tail -n 5 "$data/server.log" 2>/dev/null)"

admin() {
  PGPASSWORD=$password "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" \
    -U tavo_admin -d postgres "$@"
}
admin -c "CREATE ROLE tavo LOGIN CREATEDB PASSWORD '$password'" \
  -c "CREATE ROLE tavo_leitura LOGIN PASSWORD '$password'" \
  -c "ALTER ROLE tavo_leitura SET default_transaction_read_only = on" \
  || fail "cannot create the roles"

umask 077
printf '127.0.0.1:%s:*:tavo:%s\n127.0.0.1:%s:*:tavo_leitura:%s\n' \
  "$port" "$password" "$port" "$password" >"$state/pgpass"
echo "postgresql://tavo@127.0.0.1:$port" >"$state/url"
echo "postgres_fixture: PostgreSQL on 127.0.0.1:$port ($data)"
