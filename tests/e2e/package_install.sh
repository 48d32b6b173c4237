#!/usr/bin/env bash
# The Debian packages as an operator gets them: built with CPack from this build, unpacked
# into a scratch root, the systemd units checked with systemd-analyze, the installed
# tavo-server started through the unit's own start script with the installed configuration,
# and the installed quaro, started through a link in a desk's folder that holds its
# quaro.ini, shown against it on a virtual X display.
#
# Usage: package_install.sh <build-dir>. Exit 77 (skipped) when a tool is missing.
set -u

BUILD=${1:?build folder}
TIMEOUT=30

for tool in cpack dpkg-deb dpkg-shlibdeps systemd-analyze Xvfb xdotool xdpyinfo openssl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
root="$work/root"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- tavo-server ---"; cat "$work/server.log" 2>/dev/null
    echo "--- quaro ---"; cat "$work/quaro.log" 2>/dev/null
    exit 1
}

wait_for() {
    local deadline=$((SECONDS + TIMEOUT))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# ---- build and unpack ----
(cd "$BUILD" && cpack -G DEB -B "$work/packages") >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack could not build the packages"; }
mkdir -p "$root"
for name in quaro tavo-server; do
    deb=$(ls "$work"/packages/${name}_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "no $name package was built"
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack $deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "$name: Depends: $depends"
done
for f in usr/bin/quaro etc/quaro/quaro.ini usr/sbin/tavo-server usr/bin/tavo-call \
    usr/libexec/tavo-server/tavo-server-start etc/tavo-server/tavo-server.conf \
    usr/lib/systemd/system/tavo-server.service usr/lib/systemd/system/tavo-server-backup.service \
    usr/lib/systemd/system/tavo-server-backup.timer; do
    [ -e "$root/$f" ] || fail "the packages do not install /$f"
done
dpkg-deb -f "$work"/packages/tavo-server_*.deb Depends | grep -q 'libqt6sql6-sqlite' \
    || fail "tavo-server does not depend on Qt's SQLite driver"

# ---- the units, as systemd reads them (paths moved into the scratch root) ----
mkdir -p "$work/units"
for u in tavo-server.service tavo-server-backup.service tavo-server-backup.timer; do
    sed -e "s#/usr/libexec/tavo-server/#$root/usr/libexec/tavo-server/#" \
        -e "s#EnvironmentFile=/etc/#EnvironmentFile=$root/etc/#" \
        "$root/usr/lib/systemd/system/$u" >"$work/units/$u"
done
(cd "$work/units" && systemd-analyze verify ./*.service ./*.timer) \
    || fail "systemd-analyze verify refuses the units"
for key in DynamicUser=yes StateDirectory=tavo-server ProtectSystem=strict NoNewPrivileges=yes; do
    grep -qx "$key" "$root/usr/lib/systemd/system/tavo-server.service" \
        || fail "tavo-server.service lacks $key"
done

# ---- the installed server, started as the unit starts it ----
set -a
# shellcheck disable=SC1091
. "$root/etc/tavo-server/tavo-server.conf"
set +a
TAVO_DB="$work/tavo.db" TAVO_PORT=0 TAVO_OPTIONS="--port-file $work/port" \
    "$root/usr/libexec/tavo-server/tavo-server-start" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/port" || fail "the installed tavo-server did not start"
port=$(cat "$work/port")

# ---- the installed client against it, started by a desk's link with its own quaro.ini ----
mkdir -p "$work/desk"
ln -s "$root/usr/bin/quaro" "$work/desk/quaro"
printf '[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%s\r\n' "$port" >"$work/desk/quaro.ini"
# Xvfb picks a free display number itself and writes it when it is ready, so tests that run
# at the same time never share one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display"
display=":$(head -n 1 "$work/display" 2>/dev/null)"
[ "$display" != ":" ] || display=""
[ -n "$display" ] || fail "no X display could be started"
export DISPLAY=$display
(cd "$work" && QT_QPA_PLATFORM=xcb exec "$work/desk/quaro" 1 11222333000181) \
    >"$work/quaro.log" 2>&1 &
pids+=($!)
find_window() { xdotool search --onlyvisible --name '^Consulta de D' | head -n 1; }
window_shown() { [ -n "$(find_window)" ]; }
wait_for window_shown || fail "the installed quaro did not show the debt window"

# ---- TLS: a second installed server with a certificate, its key handed over as a unit
# credential (a name, not a path, in the configuration), and the installed tavo-call ----
mkdir -p "$work/credentials"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$work/credentials/tls.key" -out "$work/tls.crt" >"$work/openssl.log" 2>&1 \
    || fail "openssl could not make a certificate: $(cat "$work/openssl.log")"
CREDENTIALS_DIRECTORY="$work/credentials" TAVO_TLS_CERT="$work/tls.crt" TAVO_TLS_KEY=tls.key \
    TAVO_DB="$work/tls.db" TAVO_PORT=0 TAVO_OPTIONS="--port-file $work/tls-port" \
    "$root/usr/libexec/tavo-server/tavo-server-start" >"$work/server-tls.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/tls-port" || { cat "$work/server-tls.log"; fail "the installed tavo-server did not start with TLS"; }
tls_port=$(cat "$work/tls-port")
"$root/usr/bin/tavo-call" --port "$tls_port" --tls --ca-file "$work/tls.crt" \
    TdtmFinanceiro._CarregaEmpresa 1 | grep -q "Santa Aurora" \
    || fail "tavo-call --tls got no answer from the installed server with TLS"
if "$root/usr/bin/tavo-call" --port "$tls_port" TdtmFinanceiro._CarregaEmpresa 1 >/dev/null 2>&1; then
    fail "the server with TLS answered a call in clear"
fi
"$root/usr/sbin/tavo-server" --version | grep -qx 'tavo-server [0-9.]*' \
    || fail "tavo-server --version does not say its version"
echo "PASS: packages built and unpacked, units verified, installed quaro shows the debt list of the installed tavo-server, installed tavo-call reaches it over TLS"
