# Shared by the interface scripts: a private X display, a window manager, the
# conversation proxy, screenshots and the verdict line. Source it; do not run it.
# Every script takes the engine program as its first argument and writes its
# logs and screenshots under $UI_PROOF (default /tmp/ui-proof/NAME).

set -u
ui_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ui_root=$(cd "$ui_here/../.." && pwd)

# protolog.py and python-chess live with the other client tools beside the
# project (shared/clients); MIREFOLD_CLIENTS overrides the place.
ui_clients() {
    local c
    for c in "${MIREFOLD_CLIENTS:-}" "$ui_root/../shared/clients" /work/shared/clients; do
        [ -n "$c" ] && [ -f "$c/protolog.py" ] && { echo "$c"; return; }
    done
    echo "no protolog.py: set MIREFOLD_CLIENTS to the folder holding it" >&2
    exit 2
}

# ui_begin NAME ENGINE: checks the engine, makes the output folder and a
# private HOME so that no setting of the user's is read or changed.
ui_begin() {
    ui_name=$1
    [ -n "${2:-}" ] || { echo "usage: $0 ENGINE [options]" >&2; exit 2; }
    ui_engine=$(readlink -f "$2")
    [ -x "$ui_engine" ] || { echo "not a program: $2" >&2; exit 2; }
    ui_out=${UI_PROOF:-/tmp/ui-proof/$ui_name}
    rm -rf "$ui_out"; mkdir -p "$ui_out/home"
    export HOME=$ui_out/home XDG_CONFIG_HOME=$ui_out/home/.config XDG_DATA_HOME=$ui_out/home/.local/share
    export XDG_CACHE_HOME=$ui_out/home/.cache XDG_RUNTIME_DIR=$ui_out/run
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    ui_clients=$(ui_clients)
    # The engine command to register: the proxy that keeps the conversation,
    # one log per engine process (conversation.PID.log), as some interfaces
    # start two. $ui_log is where the checks look: all of them.
    ui_log="$ui_out/conversation"
    ui_proxy="$ui_out/engine.sh"
    printf '#!/bin/sh\nexec /usr/bin/python3 %s %s.$$.log %s "$@"\n' "$ui_clients/protolog.py" "$ui_log" "$ui_engine" > "$ui_proxy"
    chmod +x "$ui_proxy"
    ui_pids=()
    trap ui_cleanup EXIT
}

# ui_x DISPLAYNUM: a private Xvfb (the number is the script's own) with openbox.
ui_x() {
    export DISPLAY=:$1
    rm -f "/tmp/.X$1-lock"
    Xvfb ":$1" -screen 0 1280x1024x24 -nolisten tcp >"$ui_out/xvfb.log" 2>&1 &
    ui_pids+=($!)
    local i
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$ui_out/openbox.log" 2>&1 &
    ui_pids+=($!)
    # A session bus for the GTK and KDE programs, ended with the rest.
    if command -v dbus-launch >/dev/null; then
        eval "$(dbus-launch --sh-syntax 2>/dev/null)" && ui_pids+=("${DBUS_SESSION_BUS_PID:-}")
    fi
    sleep 0.5
}

# ui_run CMD...: starts the interface in the background, output in interface.log.
ui_run() {
    "$@" >"$ui_out/interface.log" 2>&1 &
    ui_app=$!
    ui_pids+=($ui_app)
}

ui_shot() { import -window root "$ui_out/${1:-final}.png" 2>/dev/null; }

ui_cleanup() {
    local p
    for ((i=${#ui_pids[@]}-1; i>=0; i--)); do
        p=${ui_pids[i]}; [ -n "$p" ] && kill "$p" 2>/dev/null
    done
    sleep 0.5
    # Engines started by the interface through the proxy: only those of this run.
    for p in $(pgrep -f "protolog.py $ui_log\." 2>/dev/null); do kill "$p" 2>/dev/null; done
    for p in "${ui_pids[@]}"; do [ -n "$p" ] && kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
}

# ui_wait_log PATTERN SECONDS: waits for an extended regex in the conversation.
ui_wait_log() {
    local t=0
    while [ "$t" -lt "$(( $2 * 10 ))" ]; do
        ui_grep -Eq "$1" && return 0
        sleep 0.1; t=$((t + 1))
    done
    return 1
}

# ui_grep ARGS...: grep over the conversation logs of all engine processes.
ui_grep() { cat "$ui_log".*.log 2>/dev/null | grep "$@"; }

# The lines the interface sent before the first go/analyze/move, for the README,
# from the first engine process (ui_startup last: from the last one).
ui_startup() {
    local first
    if [ "${1:-}" = last ]; then first=$(ls -t "$ui_log".*.log 2>/dev/null | head -1)
    else first=$(ls -tr "$ui_log".*.log 2>/dev/null | head -1); fi
    [ -n "$first" ] || { : > "$ui_out/startup.txt"; return; }
    awk '/ >first : /{ sub(/^[0-9]+ >first : /, ""); print; if ($0 ~ /^(go|analyze|usermove|[a-h][1-8][a-h][1-8])/) exit }' "$first" > "$ui_out/startup.txt"
}

ui_verdict() {
    echo "$1 $ui_name: $2 (logs: $ui_out)"
    [ "$1" = PASS ]
}

# Scid's engine list (its folder is ~/.scidMAJOR.MINOR) with the engine as its first UCI
# engine, through the proxy: scid_engine WORKDIR UCIOPTIONS (a Tcl list, "{}" for none).
scid_engine() {
    scid_dir=$HOME/.scid$(dpkg-query -W -f '${Version}' scid 2>/dev/null | sed -E 's/^([0-9]+:)?([0-9]+\.[0-9]+).*/\2/')
    mkdir -p "$scid_dir/config"
    cat > "$scid_dir/config/engines.dat" <<DAT
engine {
  Name Mirefold
  Cmd  $ui_proxy
  Args {}
  Dir  $1
  Elo  0
  Time 0
  URL  {}
  UCI 1
  UCIoptions {$2}
}
DAT
}

# Scid started on a PGN file; the tip of the day closed, then the analysis window (F2) with its
# tab brought to the front (it opens behind the notation; the tab is where openbox puts the
# window at 0,0). A screenshot "before" is taken just before F2.
scid_open_analysis() {
    ui_run /usr/games/scid "$1"
    sleep 8
    for w in $(xdotool search --onlyvisible --name 'Tip of the Day'); do xdotool windowunmap "$w"; done
    local main
    main=$(xdotool search --onlyvisible --name '^Scid - ' | head -1)
    if [ -n "$main" ]; then
        xdotool windowactivate --sync "$main" 2>/dev/null; xdotool windowfocus --sync "$main" 2>/dev/null
        eval "$(xdotool getwindowgeometry --shell "$main")"
        xdotool mousemove $((X + 200)) $((Y + 250)) click 1   # on the board, which has the key bindings
    fi
    sleep 0.5
    ui_shot before
    xdotool key F2
    sleep 3
    xdotool mousemove 498 64 click 1
    sleep 1
}
