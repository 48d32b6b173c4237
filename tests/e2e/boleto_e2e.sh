#!/usr/bin/env bash
# A clerk's boleto, end to end, with the real binaries: tavo-server on loopback with a fresh
# demo database, quaro copied into a folder of its own (with accents and a blank in its
# path) on a virtual X display, the first installment marked with the mouse, "Gerar Boleto"
# pressed; then quaro.pdf beside the executable must be that installment's boleto and the
# desktop's "open" must have been asked for it.
#
# Usage: boleto_e2e.sh <quaro> <tavo-server>. Exit 77 (skipped) when a tool is missing.
set -u

QUARO_BIN=${1:?quaro binary}
SERVER_BIN=${2:?tavo-server binary}
EMPRESA=1
CNPJ=11.222.333/0001-81
TAXPAYER="PADARIA PAO QUENTE LTDA"
TIMEOUT=30 # seconds for each thing we wait for

# ---- where things are in the debt window (client coordinates, design layout) ----
GRID_TOP=93      # the grid's top edge
GRID_FRAME=1     # the grid's frame
INDICATOR_W=12   # the row-indicator column, left of the first data column
MARK_W=26        # the mark column, the first data column
TITLE_H=16       # the grid's column titles
ROW_H=18         # one data row
GERAR_X=498 GERAR_Y=30 GERAR_W=154 GERAR_H=57 # the "Gerar Boleto" button
MARK_X=$((GRID_FRAME + INDICATOR_W + MARK_W / 2))
MARK_Y=$((GRID_TOP + GRID_FRAME + TITLE_H + ROW_H / 2)) # first row
# ----

for tool in Xvfb xdotool xdpyinfo pdftotext sqlite3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
app="$work/Prefeitura São José/quaro"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [ -n "${DISPLAY:-}" ]; then
        echo "windows on the display:"
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "  $(xdotool getwindowname "$w" 2>/dev/null)"
        done
    fi
    echo "--- tavo-server ---"; cat "$work/server.log" 2>/dev/null
    echo "--- quaro ---"; cat "$work/quaro.log" 2>/dev/null
    exit 1
}

# Waits until the command succeeds, at most TIMEOUT seconds.
wait_for() {
    local deadline=$((SECONDS + TIMEOUT))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# The server, on a free loopback port, its day fixed at the start, so that a run across
# midnight sees the amounts and payable dates of the day the client loaded its list.
"$SERVER_BIN" --host 127.0.0.1 --port 0 --db "$work/tavo.db" --port-file "$work/port" \
    --today "$(date +%F)" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/port" || fail "tavo-server did not start"
port=$(cat "$work/port")

# The client in a folder of its own, with quaro.ini beside it.
mkdir -p "$app"
cp "$QUARO_BIN" "$app/quaro"
printf '[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%s\r\n' "$port" >"$app/quaro.ini"

# The desktop's "open": a stand-in first on PATH that notes what it was asked to open.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened.txt"
STUB
chmod +x "$work/bin/xdg-open"

# A virtual display of our own on a free number.
display=""
for n in $(seq 90 160); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if DISPLAY=":$n" wait_for xdpyinfo; then
        pids+=("$xvfb_pid")
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null
done
[ -n "$display" ] || fail "no X display could be started"
export DISPLAY=$display

(cd "$work" && PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb exec "$app/quaro" "$EMPRESA" "$CNPJ") \
    >"$work/quaro.log" 2>&1 &
pids+=($!)

# The debt window: shown once the taxpayer is found and the debts are loaded.
find_window() { xdotool search --onlyvisible --name '^Consulta de D' | head -n 1; }
window_shown() { [ -n "$(find_window)" ]; }
wait_for window_shown || fail "the debt window did not appear"
win=$(find_window)
sleep 1 # let it paint
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "debt window $win at $X,$Y size ${WIDTH}x$HEIGHT"

xdotool mousemove --window "$win" "$MARK_X" "$MARK_Y" click 1 || fail "could not click the mark cell"
sleep 0.5
xdotool mousemove --window "$win" $((GERAR_X + GERAR_W / 2)) $((GERAR_Y + GERAR_H / 2)) click 1 \
    || fail "could not press Gerar Boleto"

wait_for test -s "$work/opened.txt" || fail "the boleto was not opened (was the first row marked?)"

pdf="$app/quaro.pdf"
[ "$(cat "$work/opened.txt")" = "$pdf" ] || fail "opened '$(cat "$work/opened.txt")', not '$pdf'"
[ -s "$pdf" ] || fail "$pdf is missing or empty"
if command -v qpdf >/dev/null 2>&1; then
    qpdf --check "$pdf" >/dev/null || fail "qpdf --check refuses $pdf"
fi

# The installment the server received, and its total as the boleto writes it (1.234,56).
items=$(sqlite3 "$work/tavo.db" \
    "SELECT COD_DIV_ITS || '/' || PARCELA_ITS || '|' || printf('%.2f', VALOR_ITS + CORRE_ITS + MULTA_ITS
            + JUROS_ITS + HONORA_ITS + CUSTA_ITS + ACRE_ITS - DESCO_ITS) FROM LANCAMENTO_ITEM")
[ "$(printf '%s\n' "$items" | wc -l)" -eq 1 ] || fail "expected one installment, the server has: $items"
installment=${items%%|*}
[ "$installment" = "10011/1" ] || fail "the boleto is of $installment, not of the first row (10011/1)"
total=$(printf '%s' "${items##*|}" | sed -e 's/\./,/' -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\([.,]\)/\1.\2\3/' -e 'ta')

text=$(pdftotext -layout "$pdf" -)
grep -qF "$TAXPAYER" <<<"$text" || fail "the boleto does not name $TAXPAYER"
grep -qF "$total" <<<"$text" || fail "the boleto does not show the total $total"
echo "PASS: boleto of installment $installment, total $total, written to $pdf and opened"
