#!/usr/bin/env bash
# A clerk's day, end to end, with the real binaries: tavo-server on loopback with a fresh demo
# database, quaro copied into a folder of its own (with accents and a blank in its path) on a
# virtual X display.
#   1. "quaro -reverse <cnpj>": -reverse is the company code, not Qt's option; the CNPJ is
#      looked up under it and not found (an information box, not the missing-CNPJ error).
#   2. A debt row that cannot be read (its year is "S/N") stands in the store: the load fails
#      with an error box and the window stays. The row is mended; F5 loads the list.
#   3. The first installment is marked with Space and "Gerar Boleto" is pressed: quaro.pdf
#      beside the executable is that installment's boleto and the desktop's "open" was asked
#      for it.
#   4. The server is killed and started again on its port; "Gerar Boleto" once more, in the
#      same window, brings the boleto again (the same request: the same live boleto).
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
RECEITA_X=$((GRID_FRAME + INDICATOR_W + 2 * MARK_W + 40)) # inside the Receita column
ROW1_Y=$((GRID_TOP + GRID_FRAME + TITLE_H + ROW_H / 2)) # first row
EMPTY_GRID_Y=$((GRID_TOP + 200))                       # below any row of a short list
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

# The server; on a free loopback port the first time, on the same port when started again.
# Its day is fixed at the start, so that a run across midnight sees the amounts and payable
# dates of the day the client loaded its list.
today=$(date +%F)
start_server() {
    rm -f "$work/port"
    "$SERVER_BIN" --host 127.0.0.1 --port "${1:-0}" --db "$work/tavo.db" --port-file "$work/port" \
        --today "$today" >>"$work/server.log" 2>&1 &
    server_pid=$!
    pids+=("$server_pid")
    wait_for test -s "$work/port" || fail "tavo-server did not start"
}
start_server
port=$(cat "$work/port")

# A debt of the taxpayer whose year is no number, listed after the others.
sqlite3 "$work/tavo.db" "
    INSERT INTO DIVIDA (COD_EMP, COD_DIV, COD_CNT, COD_MOD, RECEITA, EXERCICIO)
        VALUES (1, 19999, '1001', 5, 'TAXA DE TESTE', 'S/N');
    INSERT INTO PARCELA (COD_EMP, COD_DIV, PARCELA, TP, SEQ, TIPO, VENC_DIAS, VRORIGINAL)
        VALUES (1, 19999, 1, 1, 100, 'DIVIDA ATIVA', 10, 50.0);" || fail "could not add the broken row"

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
# Xvfb picks a free display number itself and writes it when it is ready, so tests that run
# at the same time never share one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display"
display=":$(head -n 1 "$work/display" 2>/dev/null)"
[ "$display" != ":" ] || display=""
[ -n "$display" ] || fail "no X display could be started"
export DISPLAY=$display

run_quaro() {
    (cd "$work" && PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb exec "$app/quaro" "$@") \
        >>"$work/quaro.log" 2>&1 &
    quaro_pid=$!
    pids+=("$quaro_pid")
}
find_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
shown() { [ -n "$(find_named "$1")" ]; }
# Presses Return on a message box, the mouse over it so that the key goes there.
answer_box() {
    local box
    box=$(find_named "$1")
    xdotool mousemove --window "$box" 20 20 click 1 sleep 0.2 key Return || fail "could not answer '$1'"
    local deadline=$((SECONDS + TIMEOUT))
    while shown "$1"; do
        [ $SECONDS -ge $deadline ] && fail "the box '$1' did not close"
        sleep 0.2
    done
}
DEBT_WINDOW='^Consulta de D'
ERROR_BOX='^Consulta Débitos TAVO$' # the default error handler's box: the application's title
INFO_BOX='^Informação$'             # the window's information messages

# ---- 1. -reverse as the company code ----
run_quaro -reverse "$CNPJ"
wait_for shown "$INFO_BOX" \
    || fail "quaro -reverse $CNPJ: no 'not registered' message (was the CNPJ taken for the company?)"
shown '^Erro$' && fail "quaro -reverse $CNPJ: the CNPJ was reported missing"
answer_box "$INFO_BOX"
ended() { ! kill -0 "$quaro_pid" 2>/dev/null; }
wait_for ended || fail "quaro -reverse did not end after its message"
wait "$quaro_pid"
[ $? -eq 0 ] || fail "quaro -reverse ended with a non-zero status"
echo "ok: -reverse was the company code"

# ---- 2. the broken row, mended, and F5 ----
run_quaro "$EMPRESA" "$CNPJ"
wait_for shown "$ERROR_BOX" || fail "the broken row gave no error"
shown "$DEBT_WINDOW" || fail "the debt window went away with the failed load"
answer_box "$ERROR_BOX"
win=$(find_named "$DEBT_WINDOW")
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "debt window $win at $X,$Y size ${WIDTH}x$HEIGHT"
sqlite3 "$work/tavo.db" "UPDATE DIVIDA SET EXERCICIO = '2026' WHERE COD_EMP = 1 AND COD_DIV = 19999" \
    || fail "could not mend the broken row"
xdotool mousemove --window "$win" "$RECEITA_X" "$EMPTY_GRID_Y" click 1 sleep 0.3 key F5 \
    || fail "could not press F5"
sleep 1
shown "$ERROR_BOX" && fail "F5 after mending the row still failed"
echo "ok: the broken row failed the load, F5 loaded the mended list"

# ---- 3. Space marks the first row; Gerar Boleto ----
gerar_boleto() {
    xdotool mousemove --window "$win" $((GERAR_X + GERAR_W / 2)) $((GERAR_Y + GERAR_H / 2)) click 1 \
        || fail "could not press Gerar Boleto"
}
xdotool mousemove --window "$win" "$RECEITA_X" "$ROW1_Y" click 1 sleep 0.3 key space \
    || fail "could not mark the first row with Space"
sleep 0.5
gerar_boleto
opened_count() { [ -s "$work/opened.txt" ] && [ "$(wc -l <"$work/opened.txt")" -ge "$1" ]; }
wait_for opened_count 1 || fail "the boleto was not opened (was the first row marked with Space?)"

pdf="$app/quaro.pdf"
# Checks the last boleto: opened, a sound PDF, of installment 10011/1 with its total, the
# last of `count` requests the server stored.
check_boleto() {
    local count=$1 # boleto requests the server has stored
    [ "$(tail -n 1 "$work/opened.txt")" = "$pdf" ] || fail "opened '$(tail -n 1 "$work/opened.txt")', not '$pdf'"
    [ -s "$pdf" ] || fail "$pdf is missing or empty"
    if command -v qpdf >/dev/null 2>&1; then
        qpdf --check "$pdf" >/dev/null || fail "qpdf --check refuses $pdf"
    fi
    local stored
    stored=$(sqlite3 "$work/tavo.db" "SELECT COUNT(*) FROM LANCAMENTO")
    [ "$stored" -eq "$count" ] || fail "expected $count boleto requests, the server has $stored"
    # The installment the server received last, and its total as the boleto writes it (1.234,56).
    local items installment total text
    items=$(sqlite3 "$work/tavo.db" \
        "SELECT COD_DIV_ITS || '/' || PARCELA_ITS || '|' || printf('%.2f', VALOR_ITS + CORRE_ITS + MULTA_ITS
                + JUROS_ITS + HONORA_ITS + CUSTA_ITS + ACRE_ITS - DESCO_ITS) FROM LANCAMENTO_ITEM
         WHERE BOLETO_DIV = (SELECT MAX(BOLETO_DIV) FROM LANCAMENTO)")
    [ "$(printf '%s\n' "$items" | wc -l)" -eq 1 ] || fail "expected one installment, the server has: $items"
    installment=${items%%|*}
    [ "$installment" = "10011/1" ] || fail "the boleto is of $installment, not of the first row (10011/1)"
    total=$(printf '%s' "${items##*|}" | sed -e 's/\./,/' -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\([.,]\)/\1.\2\3/' -e 'ta')
    text=$(pdftotext -layout "$pdf" -)
    grep -qF "$TAXPAYER" <<<"$text" || fail "the boleto does not name $TAXPAYER"
    grep -qF "$total" <<<"$text" || fail "the boleto does not show the total $total"
    echo "ok: boleto of installment $installment, total $total, written to $pdf and opened"
}
check_boleto 1

# ---- 4. the server killed and started again between two actions of the window ----
kill -9 "$server_pid"
wait "$server_pid" 2>/dev/null
sleep 1 # the window's event loop sees its connection closed
start_server "$port"
[ "$(cat "$work/port")" = "$port" ] || fail "the server came back on $(cat "$work/port"), not $port"
rm -f "$pdf"
gerar_boleto
wait_for opened_count 2 || fail "Gerar Boleto after the server came back opened nothing"
shown "$ERROR_BOX" && fail "Gerar Boleto after the server came back gave an error"
# The same request again while its boleto is live: the server answers with that boleto.
check_boleto 1
echo "PASS: -reverse, the broken row, F5, Space, and a boleto before and after a server restart"
