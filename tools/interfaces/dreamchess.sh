#!/bin/bash
# dreamchess.sh ENGINE [SECONDS]: DreamChess with the engine as its engine
# (--1st-engine COMMAND; the title menu's engine setting is saved in
# ~/.config/dreamchess/prefs.xml too). The game dialog is left at its defaults
# (human white against the computer, level 1) and Return starts the game;
# what DreamChess sends at the start is judged (it sets its level with
# `depth N` and `sd N`). DC_PLAYERS=N (default 1) presses Right N times on the
# Players line first (1: CPU vs. Human, so the engine moves first; 0: the human is white).
. "$(dirname "$0")/lib.sh"
ui_begin dreamchess "${1:-}"
cap=${2:-60}

ui_x 44
# Software OpenGL under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
ui_run /usr/games/dreamchess -W 800 -H 600 -1 "$ui_proxy"
sleep 8
ui_shot title
win=$(xdotool search --onlyvisible --name 'DreamChess' | head -1)
[ -n "$win" ] && xdotool windowactivate --sync "$win" 2>/dev/null
# Title menu: Return on "New Game" opens the game dialog (Players: Human vs.
# CPU, Difficulty: Normal, Level: 1) with "Start Game" in focus: Return again.
xdotool key Return
sleep 3
if [ "${DC_PLAYERS:-1}" -gt 0 ]; then
    xdotool key Up Up Up; sleep 0.3
    for _ in $(seq "${DC_PLAYERS:-1}"); do xdotool key Right; sleep 0.3; done
    xdotool key Down Down Down; sleep 0.3
fi
ui_shot dialog
xdotool key Return
sleep 8
ui_shot board
for i in $(seq "$cap"); do
    sleep 1
    kill -0 "$ui_app" 2>/dev/null || break
    ui_grep -q '>first : go\|>first : [a-h][1-8][a-h][1-8]' && break
done
sleep 3
ui_shot final
ui_startup
if ! ui_grep -q '>first : '; then
    ui_verdict FAIL "DreamChess never spoke to the engine (see title.png, interface.log)"
elif ui_grep -q '<first : UNKNOWN COMMAND'; then
    ui_verdict FAIL "the engine refused what DreamChess sent: $(ui_grep -m1 '<first : UNKNOWN COMMAND' | cut -d' ' -f4-)"
elif ! ui_grep -q '>first : depth '; then
    ui_verdict FAIL "DreamChess sent no depth (its level)"
else
    ui_verdict PASS "the engine took DreamChess's set-up: $(ui_grep '>first : depth ' | head -1 | cut -d' ' -f4-)"
fi
