#!/bin/bash
# eboard.sh ENGINE [SECONDS]: eboard plays the engine (white) against a human
# who never moves, at a Fischer clock of 1 minute + 1 second, so the first
# move tells what eboard sends and whether the engine keeps to its clock.
#
# eboard keeps its engine bookmarks in ~/.eboard/eboard.conf, one line each:
#   EngineBookmark^CAPTION^DIRECTORY^COMMAND^HUMAN_WHITE^/1/BASE/INC^MAXDEPTH^PONDER^PROTOCOL^0
# (what its Peer > Play against Engine > Generic Engine dialog saves; /1/ is
# its Fischer clock, HUMAN_WHITE 0 = the engine plays white). The script
# writes one and picks it from Peer > Engine Bookmarks with the mouse; the
# menus sit where openbox puts the 800x600 main window, found by xdotool.
. "$(dirname "$0")/lib.sh"
ui_begin eboard "${1:-}"
cap=${2:-90}

mkdir -p "$HOME/.eboard/eng-out"
echo "EngineBookmark^Mirefold 1+1^$HOME/.eboard/eng-out^$ui_proxy^0^/1/60/1^0^1^0^0" > "$HOME/.eboard/eboard.conf"

ui_x 43
ui_run /usr/games/eboard
win=$(xdotool search --sync --onlyvisible --name '^eboard$' | head -1)
sleep 3
# The "Getting Started" help window opens at first start: close it.
help=$(xdotool search --onlyvisible --name '^Help: Getting Started' | head -1)
[ -n "$help" ] && xdotool windowunmap "$help"
eval "$(xdotool getwindowgeometry --shell "$win")"
dx=$((X - 241)); dy=$((Y - 239))
click() { xdotool mousemove $(($1 + dx)) $(($2 + dy)) click 1; sleep 0.8; }
click 265 233        # Peer
xdotool mousemove $((336 + dx)) $((374 + dy)); sleep 0.8   # Engine Bookmarks
click 650 403        # its first bookmark, below "Edit Bookmarks..."
ui_shot started
for i in $(seq "$cap"); do
    sleep 1
    kill -0 "$ui_app" 2>/dev/null || break
    # One move each way is enough to judge; the human never answers.
    ui_grep -Eq '<first : (move |[0-9]+\. \.\.\. )' && { sleep 2; break; }
done
ui_shot final
ui_startup
python3 "$(dirname "$0")/clock_check.py" 60 1 "$ui_log".*.log > "$ui_out/clock.txt"
cat "$ui_out/clock.txt"
if ! ui_grep -q '>first : go'; then
    ui_verdict FAIL "eboard never started the engine's game (see started.png)"
elif grep -q '^OVERRUN' "$ui_out/clock.txt"; then
    ui_verdict FAIL "$(grep -m1 '^OVERRUN' "$ui_out/clock.txt")"
elif ui_grep -q '<first : UNKNOWN COMMAND'; then
    ui_verdict FAIL "the engine refused what eboard sent: $(ui_grep -m1 '<first : UNKNOWN COMMAND' | cut -d' ' -f4-)"
elif ! ui_grep -Eq '<first : move '; then
    ui_verdict FAIL "no 'move' line from the engine within ${cap}s: $(ui_grep -Em1 '<first : [0-9]+\. \.\.\. ' | cut -d' ' -f4-)"
else
    ui_verdict PASS "the engine's first move within its 1+1 clock, nothing refused"
fi
