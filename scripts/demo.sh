#!/usr/bin/env bash
# Brings up the whole stack on this machine and opens the viewer on a remote
# desktop: a private prosody, a desktop on Xvnc with a few X programs,
# agent-sim as the device, controller-sim as the controller, and the viewer.
#
#   scripts/demo.sh [--headless] [--rfb HOST:PORT] [--screenshot FILE [--after SECONDS]]
#                   [--stop-after SECONDS]
#
# As root on a fresh Debian 12 machine it first installs what is missing
# (scripts/deps.sh); it builds what it needs without sanitizers into
# build-demo/, then runs everything as the invoking user (the one behind sudo),
# on 127.0.0.1 only. Ctrl+C, or the end of --stop-after or --screenshot, stops
# every process it started. Logs stay in build-demo/demo-logs/.
set -euo pipefail

usage() {
    cat <<'USAGE'
Usage: scripts/demo.sh [options]

  --headless             run the viewer on an Xvfb of its own (default when DISPLAY is empty)
  --rfb HOST:PORT        bridge to an RFB server that runs already (on 127.0.0.1)
                         instead of starting a desktop
  --screenshot FILE      save a PNG of the viewer's screen, then end the demo
  --after SECONDS        when to take it, counted from the viewer's start (default 20)
  --stop-after SECONDS   end the demo that many seconds after the viewer's start
  -h, --help             this text
USAGE
}

headless=0
rfb=
screenshot=
after=20
stop_after=
while (($#)); do
    case "$1" in
    --headless) headless=1 ;;
    --rfb) rfb=${2:?--rfb needs HOST:PORT}; shift ;;
    --screenshot) screenshot=${2:?--screenshot needs a file}; shift ;;
    --after) after=${2:?--after needs seconds}; shift ;;
    --stop-after) stop_after=${2:?--stop-after needs seconds}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
for number in "$after" "${stop_after:-0}"; do
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "not a number of seconds: $number" >&2; exit 2; }
done
rfb_port=
if [[ -n "$rfb" ]]; then
    rfb_host=${rfb%:*}
    rfb_port=${rfb##*:}
    # agent-sim bridges to loopback servers only.
    if [[ "$rfb_host" != 127.0.0.1 && "$rfb_host" != localhost ]] || ! [[ "$rfb_port" =~ ^[0-9]+$ ]]; then
        echo "--rfb wants 127.0.0.1:PORT (the agent simulator bridges to loopback only)" >&2
        exit 2
    fi
fi
if [[ -n "$screenshot" ]]; then
    [[ "$screenshot" = /* ]] || screenshot=$PWD/$screenshot
fi
[[ -n "${DISPLAY:-}" ]] || headless=1

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-demo
cd "$root"

say() { printf '%s\n' "$*"; }

# --- the invoking user ---------------------------------------------------------
as_user=()
if [[ $EUID -eq 0 && -n "${SUDO_USER:-}" && "$SUDO_USER" != root ]]; then
    STACK_UID=$(id -u "$SUDO_USER")
    STACK_GID=$(id -g "$SUDO_USER")
    user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
    as_user=(setpriv "--reuid=$STACK_UID" "--regid=$STACK_GID" --init-groups)
    export HOME=$user_home USER=$SUDO_USER LOGNAME=$SUDO_USER
    if [[ -z "${XAUTHORITY:-}" && -f "$user_home/.Xauthority" ]]; then export XAUTHORITY=$user_home/.Xauthority; fi
fi

# --- packages ------------------------------------------------------------------
needed=(cmake c++ prosody prosodyctl openssl setsid xdotool xdpyinfo)
[[ -n "$rfb" ]] || needed+=(Xvnc xsetroot xterm xclock xeyes xlogo)
((headless == 0)) || needed+=(Xvfb)
[[ -z "$screenshot" ]] || needed+=(import)
if [[ $EUID -eq 0 ]]; then
    bash "$root/scripts/deps.sh"
else
    missing=()
    for program in "${needed[@]}"; do command -v "$program" >/dev/null 2>&1 || missing+=("$program"); done
    if ((${#missing[@]})); then
        echo "missing programs: ${missing[*]}; run 'sudo scripts/demo.sh' once to install them (scripts/deps.sh)" >&2
        exit 1
    fi
fi

# --- build ---------------------------------------------------------------------
mkdir -p "$build/demo-logs"
if ((${#as_user[@]})); then chown "$STACK_UID:$STACK_GID" "$build" "$build/demo-logs"; fi
build_log=$build/demo-logs/build.log
started=$SECONDS
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! { "${as_user[@]}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSPRAY_SANITIZE=OFF \
    -DOSPRAY_BUILD_TESTS=OFF -DOSPRAY_BUILD_BENCH=OFF &&
    "${as_user[@]}" cmake --build "$build" -j "$jobs" --target ospray webrtc-plugin agent-sim controller-sim; } >"$build_log" 2>&1; then
    echo "build failed; last lines of $build_log:" >&2
    tail -n 30 "$build_log" >&2
    exit 1
fi
printf '%-15s %s, without sanitizers (%ss)\n' build "${build#"$root"/}/bin" $((SECONDS - started))

# --- the stack -----------------------------------------------------------------
# shellcheck source=lib/stack.sh
source "$root/scripts/lib/stack.sh"
STACK_AS=("${as_user[@]}")
logs=$build/demo-logs
rm -rf "$logs/viewer"
rm -f "$logs"/{prosody-setup,prosody,desktop,desktop-apps,xvfb,agent-sim,controller-sim,viewer}.log
stack_init "$build/bin" "$logs"
trap 'say "Interrupted; stopping everything..."; exit 130' INT
trap 'say "Terminated; stopping everything..."; exit 143' TERM
trap 'exit 129' HUP

stack_start_prosody
if [[ -n "$rfb" ]]; then
    stack_use_rfb "$rfb_port"
else
    stack_start_desktop "xterm -geometry 80x24+40+40 -fa Monospace -fs 11" "xclock -geometry 180x180+720+60 -update 1" \
        "xeyes -geometry 180x120+720+300" "xlogo -geometry 220x220+720+480"
fi
stack_start_agent
stack_start_controller
if ((headless)); then
    stack_start_xvfb
    viewer_display=$STACK_VIEWER_DISPLAY
else
    viewer_display=$DISPLAY
fi
stack_start_viewer "$viewer_display"

say "Logs are in ${logs#"$root"/}/ (the viewer's own log under viewer/TALVEX/Farolink/)."
if [[ -n "$screenshot" ]]; then
    say "A screenshot goes to $screenshot ${after}s after the viewer's start; then the demo ends."
elif [[ -n "$stop_after" ]]; then
    say "The demo ends ${stop_after}s after the viewer's start; Ctrl+C stops it earlier."
else
    say "Stop with Ctrl+C (or close the viewer's window)."
fi

# Saves the viewer's screen: the whole Xvfb screen, or its window on a display of yours.
take_screenshot() {
    local target=root
    if ((headless == 0)); then
        target=$(stack_viewer_window)
        [[ -n "$target" ]] || target=root
    fi
    if (umask "$STACK_UMASK" && export DISPLAY=$viewer_display && exec "${STACK_AS[@]}" import -silent -window "$target" "$screenshot") \
        2>>"$logs/viewer.log"; then
        say "screenshot saved to $screenshot"
        return 0
    fi
    stack_report_failure screenshot "import could not save $screenshot" "$logs/viewer.log"
    return 1
}

status=0
while :; do
    elapsed_ms=$(($(stack_now_ms) - STACK_VIEWER_STARTED_MS))
    if [[ -n "$screenshot" ]] && ((elapsed_ms >= after * 1000)); then
        take_screenshot || status=1
        break
    fi
    if [[ -n "$stop_after" ]] && ((elapsed_ms >= stop_after * 1000)); then
        break
    fi
    if stack_gone "${STACK_PID[viewer]}"; then
        viewer_status=0
        wait "${STACK_PID[viewer]}" 2>/dev/null || viewer_status=$?
        unset 'STACK_PID[viewer]'
        say "The viewer has ended (exit status $viewer_status)."
        ((viewer_status == 0)) || { stack_report_failure viewer "it ended with status $viewer_status" "$logs/viewer.log"; status=1; }
        break
    fi
    # The programs on the desktop may be closed there; the rest must stay.
    for name in "${STACK_ORDER[@]}"; do
        [[ "$name" != desktop-app-* ]] || continue
        pid=${STACK_PID[$name]:-}
        if [[ -n "$pid" ]] && stack_gone "$pid"; then
            log=$logs/$name.log
            [[ "$name" != agent-log ]] || log=$logs/agent-sim.log
            stack_report_failure "$name" "it ended unexpectedly" "$log"
            status=1
            break 2
        fi
    done
    sleep 0.2
done

say "Stopping..."
viewer_status=0
stack_close_viewer || viewer_status=$?
if ((viewer_status != 0)); then
    stack_report_failure viewer "it ended with status $viewer_status after CLOSE" "$logs/viewer.log"
    status=1
fi
stack_stop
say "Stopped; logs are in ${logs#"$root"/}/."
exit "$status"
