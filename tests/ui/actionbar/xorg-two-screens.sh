#!/bin/bash
# A private X server with two screens, one above the other (Xorg's dummy
# video driver, outputs DUMMY0 at 0,0 and DUMMY1 at 0,768, 1024x768 each).
#
#   xorg-two-screens.sh start DIR   start it; DIR/server.env tells DISPLAY, or
#                                   SKIP_REASON when it cannot run here
#   xorg-two-screens.sh stop  DIR   stop the instance of DIR by its pid
#
# "start" succeeds either way, so that the tests that need the server skip
# with the reason instead of failing.
set -uo pipefail

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

source "$(dirname "$0")/../../../scripts/lib/procs.sh"

# Only an Xorg that runs our own config counts, never a reused pid.
stop_instance() { proc_stop_pidfile "$dir/xorg.pid" "$dir/xorg.conf"; }

skip() {
    echo "SKIP_REASON=$*" > "$dir/server.env"
    echo "two-screen X server not available: $*"
    stop_instance
    exit 0
}

write_config() {
    mkdir -p "$dir/conf.d"
    cat > "$dir/xorg.conf" <<CFG
# Generated for one test run; see tests/ui/actionbar/xorg-two-screens.sh
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
    Option "BlankTime" "0"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 1024 1536
    EndSubSection
EndSection
CFG
}

case "$cmd" in
start)
    stop_instance
    rm -f "$dir/server.env" "$dir/xorg.log" "$dir/xorg.out" "$dir/display"
    command -v Xorg >/dev/null 2>&1 || skip "Xorg is not installed (xserver-xorg-core)"
    [[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]] || skip "the dummy video driver is not installed (xserver-xorg-video-dummy)"
    command -v xrandr >/dev/null 2>&1 || skip "xrandr is not installed (x11-xserver-utils)"
    [[ $(id -u) -eq 0 ]] || skip "Xorg with a config of its own needs root here"
    write_config
    # Own session and no inherited descriptors but the display pipe, so that
    # CTest does not wait on the server.
    setsid Xorg -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/conf.d" \
        -logfile "$dir/xorg.log" -nolisten tcp -noreset -novtswitch -sharevts \
        3>"$dir/display" </dev/null >"$dir/xorg.out" 2>&1 &
    echo $! > "$dir/xorg.pid"
    display=
    for _ in $(seq 1 200); do
        display=$(tr -dc '0-9' < "$dir/display" 2>/dev/null)
        [[ -n "$display" ]] && break
        proc_alive "$(cat "$dir/xorg.pid")" || break
        sleep 0.05
    done
    [[ -n "$display" ]] || skip "Xorg did not start (see $dir/xorg.log)"
    export DISPLAY=":$display"
    xrandr --addmode DUMMY1 1024x768 >/dev/null 2>&1 || skip "the dummy driver has no second output"
    xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --output DUMMY1 --mode 1024x768 --pos 0x768 \
        >/dev/null 2>&1 || skip "cannot place the second output below the first"
    monitors=$(xrandr --listmonitors 2>/dev/null | head -1 | tr -dc '0-9')
    [[ "$monitors" == 2 ]] || skip "the server shows $monitors monitors, not 2"
    cat > "$dir/server.env" <<ENV
DISPLAY=:$display
ENV
    echo "two-screen Xorg on :$display (pid $(cat "$dir/xorg.pid"))"
    ;;
stop)
    stop_instance
    rm -f "$dir/server.env"
    ;;
*)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
