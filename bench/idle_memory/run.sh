#!/usr/bin/env bash
# What the viewer costs when nothing happens, and the memory it holds after a
# 1920x1080 session, beside TigerVNC's vncviewer:
#
#   bench/idle_memory/run.sh [--build DIR] [--seconds N] [--logs DIR] [--threads] [--cpus LIST] [--load N] [REC]
#
# 1. Idle: Xvnc serves a static 1920x1080 desktop (a plain background, xlogo
#    and an xterm showing a file; nothing blinks or ticks). The product
#    (prosody, agent-sim, controller-sim and BUILD/bin/ospray on an Xvfb of
#    its own, as in tests/e2e) and vncviewer (on another Xvfb) connect to it
#    side by side; after 10 s to settle, the CPU of each viewer and of its X
#    server is taken from /proc/PID/stat (utime + stime) over N seconds
#    (default 60) and given as a share of one core. Then each viewer's memory:
#    VmRSS and VmHWM (/proc/PID/status), Pss and anonymous memory
#    (/proc/PID/smaps_rollup).
# 2. A paced replay of REC (default bench/recordings/xvnc-photos.rfb) through
#    rfb-replay-server to a new viewer, then to vncviewer; each one's memory
#    2 s after the session's end.
# The last lines are
#   idle-viewer-cpu-percent <percent of a core>
#   viewer-memory-mb <VmRSS after the replayed session, MB>
# --threads also shows the idle CPU of each of the viewer's threads.
# --cpus LIST and --load N pin and load as in bench/product_vs_tigervnc/run.sh
# (the busy loops run from the end of the set-up to the end).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-bench
seconds=60
logs=
recording=$root/bench/recordings/xvnc-photos.rfb
cpus=
load=0
threads=0
while (($#)); do
    case $1 in
        --build) build=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --logs) logs=$2; shift 2 ;;
        --cpus) cpus=$2; shift 2 ;;
        --load) load=$2; shift 2 ;;
        --threads) threads=1; shift ;;
        -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
        --*) echo "unknown option $1" >&2; exit 2 ;;
        *) recording=$1; shift ;;
    esac
done
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "--seconds wants a positive number" >&2; exit 2; }
[[ $load =~ ^[0-9]+$ ]] || { echo "--load wants a number of busy loops" >&2; exit 2; }
# shellcheck source=../lib/pinning.sh
source "$root/bench/lib/pinning.sh"
if [[ -n $cpus ]]; then bench_pin "$cpus" || exit 2; fi
bin=$(cd "$build/bin" && pwd)
logs=${logs:-$build/idle-memory-logs}

missing=()
for program in Xvnc Xvfb xdpyinfo xsetroot xlogo xterm prosody prosodyctl openssl setsid; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
for program in rfb-replay-server ospray agent-sim controller-sim webrtc-plugin; do
    [[ -e $bin/$program ]] || missing+=("$bin/$program")
done
if ((${#missing[@]})); then
    echo "missing: ${missing[*]} (scripts/deps.sh installs the packages; build the targets into $build)" >&2
    exit 1
fi
have_vncviewer=0
command -v vncviewer >/dev/null 2>&1 && have_vncviewer=1

rm -rf "$logs"
STACK_QUIET=1
# shellcheck source=../../scripts/lib/stack.sh
source "$root/scripts/lib/stack.sh"
stack_init "$bin" "$logs"
trap bench_on_exit EXIT

ticks() { # utime + stime of PID in clock ticks
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}
tick_ms=$((1000 / $(getconf CLK_TCK)))

# memory PID: "VmRSS M MB, VmHWM M MB, Pss M MB, anonymous M MB"
memory() {
    local pid=$1
    awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { hwm = $2 }
        END { printf "VmRSS %.1f MB, VmHWM %.1f MB", rss / 1024, hwm / 1024 }' "/proc/$pid/status"
    awk '/^Pss:/ { pss = $2 } /^Anonymous:/ { anon = $2 }
        END { printf ", Pss %.1f MB, anonymous %.1f MB\n", pss / 1024, anon / 1024 }' "/proc/$pid/smaps_rollup"
}
# --threads: the ticks of each thread of PID into the array named by $2
# (thread id -> "all system name"), read without starting a process, so
# that taking them costs the session nothing.
thread_ticks() {
    local -n into=$2
    into=()
    local task stat name fields
    for task in /proc/"$1"/task/*; do
        { read -r stat <"$task/stat" && read -r name <"$task/comm"; } 2>/dev/null || continue
        stat=${stat##*) }
        read -r -a fields <<<"$stat"
        into[${task##*/}]="$((fields[11] + fields[12])) ${fields[12]} ${name// /_}"
    done
}

# The CPU of each thread between two thread_ticks, busiest first.
thread_report() {
    local -n before=$1 after=$2
    local id all system name all0 system0 rest
    for id in "${!after[@]}"; do
        read -r all system name <<<"${after[$id]}"
        all0=0 system0=0
        [[ -z ${before[$id]:-} ]] || read -r all0 system0 rest <<<"${before[$id]}"
        ((all > all0)) && printf '%d %s %d\n' $(((all - all0) * tick_ms)) "$name" $(((system - system0) * tick_ms))
    done | sort -rn | awk '{ printf "%s%s %d ms (system %d)", (NR > 1 ? ", " : ""), $2, $1, $3 } END { print "" }'
}

rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

percent() { # TICKS over SECONDS as a share of a core
    awk -v t="$1" -v ms="$tick_ms" -v s="$2" 'BEGIN { printf "%.3f", t * ms / (s * 10) }'
}

# Each round's controller writes a log of its own: stack_start_controller
# waits for its "listening" line, which an older round's line must not fake.
controller_runs=0
fresh_controller_log() {
    if [[ -e $STACK_LOGS/controller-sim.log ]]; then
        controller_runs=$((controller_runs + 1))
        mv "$STACK_LOGS/controller-sim.log" "$STACK_LOGS/controller-sim.$controller_runs.log"
    fi
}

# The viewer as a user runs it: default settings (no diagnostic log).
start_ospray() {
    : >"$STACK_DIR/config/TALVEX/Farolink.conf"
    : >"$STACK_DIR/deployment.ini"
    mkdir -p "$STACK_LOGS/viewer"
    STACK_ENV=("DISPLAY=$ospray_display" "TMPDIR=$STACK_DIR/tmp" "XDG_CONFIG_HOME=$STACK_DIR/config"
        "XDG_DATA_HOME=$STACK_LOGS/viewer" "XDG_CACHE_HOME=$STACK_DIR/cache" "XDG_RUNTIME_DIR=$STACK_DIR/runtime"
        "OSPRAY_DEPLOYMENT=$STACK_DIR/deployment.ini" "QT_QPA_PLATFORM=xcb")
    stack_spawn viewer /dev/null "$STACK_LOGS/viewer.log" "$STACK_BIN/ospray" "$STACK_SESSION"
}

stop_ospray() {
    stack_close_viewer >/dev/null 2>&1 || true
    stack_wait 5 "" stack_gone "${STACK_PID[controller-sim]}" || true
    stack_stop_one controller-sim
    exec {STACK_CONTROLLER_FD}>&-
    STACK_CONTROLLER_FD=
    rm -f "$STACK_CONTROLLER_IN"
}

start_vncviewer() { # PORT
    DISPLAY=$vnc_display vncviewer -PreferredEncoding=Tight -QualityLevel=7 -CustomCompressLevel=1 -CompressLevel=9 -AutoSelect=0 \
        -FullColor -Shared -RemoteResize=0 -AcceptClipboard=0 -SendClipboard=0 -SendPrimary=0 -SetPrimary=0 \
        "127.0.0.1::$1" </dev/null >>"$logs/vncviewer.log" 2>&1 &
    vnc_pid=$!
    STACK_PID[vncviewer]=$vnc_pid
    STACK_ORDER+=(vncviewer)
}

agent_connected() { grep -q '^rfb-connected' "$logs/agent-sim.log"; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
STACK_XVFB_GEOMETRY=1920x1200
STACK_DESKTOP_GEOMETRY=1920x1080
stack_start_xvfb
vnc_display=$STACK_VIEWER_DISPLAY vnc_x=${STACK_PID[xvfb]}
STACK_PID[xvfb-vncviewer]=$vnc_x
STACK_ORDER+=(xvfb-vncviewer)
unset 'STACK_PID[xvfb]'
stack_start_xvfb
ospray_display=$STACK_VIEWER_DISPLAY ospray_x=${STACK_PID[xvfb]}
stack_start_prosody
stack_start_desktop "xlogo -geometry 400x400+200+200" \
    "xterm -geometry 120x40+800+150 -e bash -c 'cat /usr/share/common-licenses/GPL-3 | head -n 38; sleep 100000'"
stack_start_agent
bench_load_start "$load"
echo "pinning: $(bench_pinning_text)"

# --- 1. idle on a static screen ------------------------------------------------------------
fresh_controller_log
stack_start_controller
start_ospray
((have_vncviewer)) && start_vncviewer "$STACK_RFB_PORT"
if ! stack_wait 60 "${STACK_PID[viewer]}" agent_connected; then
    stack_report_failure viewer "no RFB connection through the agent" "$logs/viewer.log"
    exit 1
fi
sleep 10
declare -A t0=() t1=()
((threads)) && thread_ticks "${STACK_PID[viewer]}" t0
v0=$(ticks "${STACK_PID[viewer]}") x0=$(ticks "$ospray_x")
((have_vncviewer)) && { n0=$(ticks "$vnc_pid") nx0=$(ticks "$vnc_x"); }
sleep "$seconds"
v1=$(ticks "${STACK_PID[viewer]}") x1=$(ticks "$ospray_x")
((threads)) && thread_ticks "${STACK_PID[viewer]}" t1
idle=$(percent $((v1 - v0)) "$seconds")
echo "idle, static 1920x1080 desktop, ${seconds} s:"
echo "  ospray     $(((v1 - v0) * tick_ms)) ms = $idle % of a core; its X server $(percent $((x1 - x0)) "$seconds") %"
((threads)) && echo "    ospray threads: $(thread_report t0 t1)"
if ((have_vncviewer)); then
    n1=$(ticks "$vnc_pid") nx1=$(ticks "$vnc_x")
    echo "  vncviewer  $(((n1 - n0) * tick_ms)) ms = $(percent $((n1 - n0)) "$seconds") % of a core; its X server $(percent $((nx1 - nx0)) "$seconds") %"
fi
echo "memory after the static session:"
echo "  ospray     $(memory "${STACK_PID[viewer]}")"
((have_vncviewer)) && echo "  vncviewer  $(memory "$vnc_pid")"
stop_ospray
((have_vncviewer)) && stack_stop_one vncviewer
for ((i = 1; i <= STACK_DESKTOP_APPS; i++)); do stack_stop_one "desktop-app-$i"; done
stack_stop_one desktop

# --- 2. memory after a replayed session ----------------------------------------------------
mkfifo "$STACK_DIR/replay.out"
"$bin/rfb-replay-server" "$recording" --paced --port "$STACK_RFB_PORT" --sessions $((1 + have_vncviewer)) \
    --timeout 600 </dev/null >"$STACK_DIR/replay.out" 2>>"$logs/replay-server.log" &
STACK_PID[replay-server]=$!
STACK_ORDER+=(replay-server)
exec {REPLAY_FD}<"$STACK_DIR/replay.out"
replay_line() { # WORD SECONDS: waits for the server's line that starts with WORD
    local line
    while IFS= read -r -t "$2" line <&"$REPLAY_FD"; do
        printf '%s\n' "$line" >>"$logs/replay-server.log"
        [[ $line != "$1"* ]] || { printf '%s\n' "$line"; return 0; }
    done
    echo "replay server: no \"$1\" line within $2 s" >&2
    return 1
}
replay_line listening 20 >/dev/null
echo "memory 2 s after a paced replay of $(replay_line recording 5 | cut -d' ' -f2-):"
fresh_controller_log
stack_start_controller
start_ospray
replay_line end 300 >/dev/null
sleep 2
after=$(rss_mb "${STACK_PID[viewer]}")
echo "  ospray     $(memory "${STACK_PID[viewer]}")"
stop_ospray
replay_line session 10 >/dev/null
if ((have_vncviewer)); then
    start_vncviewer "$STACK_RFB_PORT"
    replay_line end 300 >/dev/null
    sleep 2
    echo "  vncviewer  $(memory "$vnc_pid")"
    stack_stop_one vncviewer
fi
echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "idle-viewer-cpu-percent $idle"
echo "viewer-memory-mb $after"
