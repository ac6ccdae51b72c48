#!/usr/bin/env bash
# The whole stack through the real viewer binary, headless, checked from
# outside the viewer only (see tests/e2e/CMakeLists.txt):
#
#   e2e-test.sh BIN_DIR E2E_PICTURE LOG_DIR
#
# One run of scripts/lib/stack.sh's stack: prosody, Xvnc with xlogo and an
# input window (xev), agent-sim, controller-sim, and the viewer on an Xvfb of
# its own. Exit 0: every check passed; 77: a needed program is missing
# (skipped); 1: the failed check is named, with the log lines around it.
set -euo pipefail

bin=${1:?BIN_DIR}
picture=${2:?E2E_PICTURE}
logs=${3:?LOG_DIR}
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for program in Xvfb Xvnc xdotool xev xlogo xprop xsetroot xdpyinfo import stdbuf prosody prosodyctl openssl setsid; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
if ((${#missing[@]})); then
    echo "SKIP: missing programs: ${missing[*]} (scripts/deps.sh installs them)"
    exit 77
fi

rm -rf "$logs"
STACK_QUIET=1
# shellcheck source=../../scripts/lib/stack.sh
source "$here/../../scripts/lib/stack.sh"
stack_init "$bin" "$logs"
shots=$logs/shots
mkdir -p "$shots"

check=set-up
started_ms=$(stack_now_ms)
step() {
    check=$1
    printf '[%5.1fs] %s\n' "$(( $(stack_now_ms) - started_ms ))e-3" "$check"
}

# fail MESSAGE [LOG...]: names the check, shows the logs' last lines, ends the test.
fail() {
    local message=$1
    shift
    printf 'FAILED check "%s": %s\n' "$check" "$message" >&2
    local log
    for log in "$@"; do
        stack_show_log "$log" 30
    done
    exit 1
}

controller_log=$logs/controller-sim.log
agent_log=$logs/agent-sim.log
apps_log=$logs/desktop-apps.log
viewer_log=$logs/viewer.log

# The input window on the desktop: clicks and keys into it are printed by xev.
input_x=600 input_y=420 input_w=300 input_h=200

step "stack comes up"
stack_start_prosody
stack_start_desktop "xlogo -geometry 260x260+80+80" \
    "stdbuf -oL xev -geometry ${input_w}x${input_h}+${input_x}+${input_y} -event keyboard -event button"
stack_start_agent
stack_start_controller
stack_start_xvfb
stack_start_viewer "$STACK_VIEWER_DISPLAY"

step "controller receives AUTH, READY, STATUS, CONNECTION_DIRECTION and KVR_AUTH_SUCCEEDED"
for command in "AUTH:$STACK_SESSION" "READY:" "STATUS:" "CONNECTION_DIRECTION:[34]" "KVR_AUTH_SUCCEEDED:"; do
    if ! stack_wait 40 "${STACK_PID[viewer]}" stack_log_line "$controller_log" "<<< $command"; then
        fail "no $command from the viewer" "$controller_log" "$agent_log" "$viewer_log"
    fi
done

# grab NAME: the desktop's own screen and the viewer's screen, then compares them.
grab_and_compare() {
    local name=$1
    DISPLAY=$STACK_DESKTOP_DISPLAY import -silent -window root "$shots/$name-desktop.png" 2>/dev/null || return 1
    DISPLAY=$STACK_VIEWER_DISPLAY import -silent -window root "$shots/$name-viewer.png" 2>/dev/null || return 1
    "$picture" "$shots/$name-desktop.png" "$shots/$name-viewer.png" >"$shots/$name.txt" 2>&1
}

step "the viewer's window shows the remote desktop"
if ! stack_wait 30 "${STACK_PID[viewer]}" grab_and_compare first; then
    fail "$(cat "$shots/first.txt" 2>/dev/null) (images in $shots)" "$viewer_log" "$agent_log"
fi
read -r _ box_x box_y box_w box_h < <(head -n 1 "$shots/first.txt")
desktop_w=${STACK_DESKTOP_GEOMETRY%x*}
desktop_h=${STACK_DESKTOP_GEOMETRY#*x}
# The picture is inside the viewer's own window.
window=$(stack_viewer_window)
[[ -n "$window" ]] || fail "the viewer has no visible window on $STACK_VIEWER_DISPLAY" "$viewer_log"
declare -A geometry=()
while IFS="=" read -r key value; do if [[ "$value" =~ ^-?[0-9]+$ ]]; then geometry[$key]=$value; fi; done \
    < <(DISPLAY=$STACK_VIEWER_DISPLAY xdotool getwindowgeometry --shell "$window")
if ((box_x < ${geometry[X]:-0} || box_y < ${geometry[Y]:-0} ||
    box_x + box_w > ${geometry[X]:-0} + ${geometry[WIDTH]:-0} || box_y + box_h > ${geometry[Y]:-0} + ${geometry[HEIGHT]:-0})); then
    fail "the picture ($box_w x $box_h at $box_x,$box_y) is not inside the viewer's window (${geometry[WIDTH]:-?} x ${geometry[HEIGHT]:-?} at ${geometry[X]:-?},${geometry[Y]:-?})"
fi

step "the title names the device of DEVICE_INFO; the window has its icon"
title=$(DISPLAY=$STACK_VIEWER_DISPLAY xdotool getwindowname "$window" 2>/dev/null || true)
[[ "$title" == "$STACK_DEVICE_NAME - "* ]] || fail "the viewer's title is \"$title\", not \"$STACK_DEVICE_NAME - ...\"" "$controller_log" "$viewer_log"
# The animations beside the executable gave the window its icon (the viewer
# runs from another folder). The property is read whole before it is looked
# at, and waited for: the window sets it from its own event loop.
window_icon() {
    local icon
    icon=$(DISPLAY=$STACK_VIEWER_DISPLAY xprop -id "$window" _NET_WM_ICON 2>&1) || true
    printf '%s\n' "$icon" | head -n 1 >"$shots/icon.txt"
    [[ "$icon" == *"Icon (32 x 32)"* ]]
}
stack_wait 10 "${STACK_PID[viewer]}" window_icon ||
    fail "the viewer's window has no icon (xprop: $(cat "$shots/icon.txt"))" "$viewer_log"

# The viewer-screen point that shows desktop point X Y.
to_viewer() {
    echo $((box_x + $1 * box_w / desktop_w)) $((box_y + $2 * box_h / desktop_h))
}

step "a click into the viewer window arrives on the remote desktop"
target_x=$((input_x + input_w / 2)) target_y=$((input_y + input_h / 2))
read -r click_x click_y < <(to_viewer "$target_x" "$target_y")
DISPLAY=$STACK_VIEWER_DISPLAY xdotool mousemove "$click_x" "$click_y" click 1
if ! stack_wait 10 "${STACK_PID[viewer]}" stack_log_line "$apps_log" '^ButtonPress event'; then
    fail "xev saw no button press after a click at $click_x,$click_y on the viewer's screen" "$apps_log" "$viewer_log"
fi
# The remote pointer is where the click was, within the scaling's rounding.
read -r remote_x remote_y < <(DISPLAY=$STACK_DESKTOP_DISPLAY xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1 \2/')
slack=$((2 + 2 * desktop_w / box_w))
if ((remote_x < target_x - slack || remote_x > target_x + slack || remote_y < target_y - slack || remote_y > target_y + slack)); then
    fail "the remote pointer is at $remote_x,$remote_y, not near $target_x,$target_y" "$apps_log"
fi

step "a key typed into the viewer window arrives on the remote desktop"
DISPLAY=$STACK_VIEWER_DISPLAY xdotool windowfocus "$window" key q
# Letters travel as their upper-case symbols; Xvnc then sets Caps Lock
# itself to make the symbol, so either case of the letter counts.
if ! stack_wait 10 "${STACK_PID[viewer]}" stack_log_line "$apps_log" 'keysym 0x(51|71), [Qq]\)'; then
    fail "xev saw no q" "$apps_log" "$viewer_log"
fi

step "the agent drops the channel and the picture comes back"
channels_before=$(grep -c '^channel-open' "$agent_log" || true)
stack_agent_command drop
if ! stack_wait 10 "${STACK_PID[agent-sim]}" stack_log_line "$agent_log" '^dropped'; then
    fail "the agent did not drop its channel" "$agent_log"
fi
# A new background: only a picture sent after the drop shows it.
DISPLAY=$STACK_DESKTOP_DISPLAY xsetroot -solid '#8b4a1f'
new_channel() { (($(grep -c '^channel-open' "$agent_log" || true) > channels_before)); }
if ! stack_wait 40 "${STACK_PID[viewer]}" new_channel; then
    fail "the viewer did not open a new channel" "$agent_log" "$viewer_log"
fi
if ! stack_wait 30 "${STACK_PID[viewer]}" grab_and_compare again; then
    fail "$(cat "$shots/again.txt" 2>/dev/null) (images in $shots)" "$viewer_log" "$agent_log"
fi

step "CLOSE ends the viewer with ABOUT_TO_CLOSE:1 and exit status 0"
viewer_status=0
stack_close_viewer || viewer_status=$?
stack_log_line "$controller_log" '<<< ABOUT_TO_CLOSE:1' || fail "no ABOUT_TO_CLOSE:1" "$controller_log" "$viewer_log"
((viewer_status == 0)) || fail "the viewer ended with status $viewer_status" "$viewer_log"
stack_wait 10 "" stack_gone "${STACK_PID[controller-sim]}" || fail "controller-sim did not end with its viewer" "$controller_log"

step "no password, token or link secret in any log"
secrets=("$STACK_PASSWORD" "$STACK_TOKEN" "$STACK_PARAMS")
stack_stop
leaks=$(grep -rlF -e "${secrets[0]}" -e "${secrets[1]}" -e "${secrets[2]}" "$logs" || true)
[[ -z "$leaks" ]] || fail "secrets found in: $(echo $leaks)"
step "all checks passed"
