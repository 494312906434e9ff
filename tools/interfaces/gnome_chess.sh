#!/bin/bash
# gnome_chess.sh ENGINE [SECONDS]: GNOME Chess plays the engine against itself
# at 1 minute + 1 second (Fischer) per side and the conversation is judged.
#
# GNOME Chess has no engine-against-engine menu entry, but a game it loads
# names the program of each side in its X-GNOME-WhiteAI/-BlackAI tags, so a
# one-line PGN with both tags set to the engine starts such a game. The engine
# is listed in ~/.config/gnome-chess/engines.conf (read instead of
# /etc/gnome-chess/engines.conf when present) under the name Mirefold, with the
# conversation proxy as its program. SECONDS (default 200) caps the wait.
# GNOME_CHESS_MOVES="1. e4" starts from those moves (the engine then plays black first).
. "$(dirname "$0")/lib.sh"
ui_begin gnome-chess "${1:-}"
cap=${2:-200}

mkdir -p "$XDG_CONFIG_HOME/gnome-chess"
cat > "$XDG_CONFIG_HOME/gnome-chess/engines.conf" <<CONF
[Mirefold]
protocol=cecp
binary=$ui_proxy
option-easy-0=easy
option-normal-0=easy
option-hard-0=hard
CONF
# A keyfile settings backend in the private HOME: no dconf service needed.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/Chess]
opponent='Mirefold'
difficulty='normal'
duration=60
clock-type='fischer'
timer-increment=1
show-move-hints=false
KEYS
cat > "$ui_out/start.pgn" <<PGN
[Event "Mirefold against itself"]
[Site "?"]
[Date "????.??.??"]
[Round "1"]
[White "Mirefold"]
[Black "Mirefold"]
[Result "*"]
[TimeControl "60"]
[X-GNOME-ClockType "fischer"]
[X-GNOME-TimerIncrement "1"]
[X-GNOME-WhiteTimeLeft "60"]
[X-GNOME-BlackTimeLeft "60"]
[X-GNOME-WhiteAI "Mirefold"]
[X-GNOME-WhiteLevel "normal"]
[X-GNOME-BlackAI "Mirefold"]
[X-GNOME-BlackLevel "normal"]

${GNOME_CHESS_MOVES:-} *
PGN

ui_x 41
# The debug messages carry GNOME Chess's side of the conversation too.
G_MESSAGES_DEBUG=all ui_run /usr/games/gnome-chess "$ui_out/start.pgn"
confused() { grep -q "confused" "$ui_out/interface.log"; }
over() { ui_grep -Eq '<first : (1-0|0-1|1/2-1/2|resign)' || grep -Eiq 'game (is )?over|wins|draw|stalemate|checkmate|timed? ?out' "$ui_out/interface.log"; }
for i in $(seq "$cap"); do
    sleep 1
    kill -0 "$ui_app" 2>/dev/null || break
    [ "$i" = 15 ] && ui_shot early
    confused && { sleep 2; break; }
    over && { sleep 3; break; }
done
ui_shot final
ui_startup
engine_moves=$(ui_grep -Ec '<first : (move |[0-9]+\. \.\.\. )')
sent=$(ui_grep -Ec '>first : ([a-h][1-8][a-h][1-8][qrbn]?|usermove .*)$')
if grep -q "The computer player is confused" "$ui_out/interface.log"; then
    line=$(grep -m1 -B3 "confused" "$ui_out/interface.log" | tr '\n' ' ' | cut -c1-300)
    ui_verdict FAIL "The computer player is confused after $engine_moves engine lines with a move: $line"
elif ui_grep -Eq '<first : [0-9]+\. \.\.\. '; then
    ui_verdict FAIL "the engine answered in the '1. ... MOVE' form: $(ui_grep -Em1 '<first : [0-9]+\. \.\.\. ' | cut -d' ' -f4-)"
elif ! over; then
    ui_verdict FAIL "no end of the game within ${cap}s ($engine_moves engine moves, $sent moves sent)"
else
    ui_verdict PASS "a whole game, $engine_moves engine moves accepted, no 'computer player is confused'"
fi
