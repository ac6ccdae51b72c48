#!/usr/bin/env bash
# The whole product against TigerVNC's vncviewer on the same paced sessions:
#
#   bench/product_vs_tigervnc/run.sh [--build DIR] [--rounds N] [--logs DIR] [--threads]
#                                    [--cpus LIST] [--load N] [REC...]
#
# Each recording (default: bench/recordings/xvnc-*.rfb) is served by
# rfb-replay-server, paced as a real server serves it (one update per
# request). In each round, one after the other:
#   vncviewer  TigerVNC's viewer on an Xvfb of its own, connected straight to
#              the replay server, with the encodings and levels the engine asks
#              for (Tight, JPEG quality 7, compress level 9, full colour, no
#              automatic choice; replay-server.log in the logs folder shows
#              what each client asked for);
#   ospray     the product: prosody, agent-sim (bridging the data channel to
#              the replay server), controller-sim, and the viewer
#              (BUILD/bin/ospray) on an Xvfb of its own, started for the round
#              by its controller as in tests/e2e.
# The time is the replay server's, from the first update request to the
# request that follows the last update. CPU is taken from /proc/PID/stat
# (utime + stime, 10 ms ticks) from the first request until 0.5 s after the
# end, so that drawing that lags behind the protocol counts: each viewer
# process, its X server, and agent-sim apart (it stands for the device's
# side); beside them each round gives the scheduler's own run time of their
# threads (schedstat, nanoseconds): ticks are samples, and over a window of
# about a second they can be off by a good part of it. Prints each round,
# then per recording min/median/max, and last
#   product-vs-tigervnc <ratio>
# the median over the rounds of vncviewer's time over ours (with several
# recordings: the lowest of their medians). With --threads each round also
# shows the CPU of each viewer's threads (user + system, system apart), to
# see which thread an update's turn costs. Both X servers are 1920x1200, so
# both viewers show the 1920x1080 desktop whole; the logs folder (default
# BUILD/product-vs-tigervnc-logs) keeps a picture of each viewer's screen at
# the end of the first round.
# --cpus LIST runs everything the script starts (both X servers, both
# viewers, the replay server, prosody, agent-sim, controller-sim) on those
# CPUs only (taskset's list, e.g. 6,7); --load N adds N busy loops on the
# same CPUs for the rounds (started after the set-up, stopped after the
# last round), as other work on the machine would be.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-bench
rounds=5
logs=
threads=0
cpus=
load=0
recordings=()
while (($#)); do
    case $1 in
        --build) build=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --logs) logs=$2; shift 2 ;;
        --threads) threads=1; shift ;;
        --cpus) cpus=$2; shift 2 ;;
        --load) load=$2; shift 2 ;;
        -h|--help) sed -n '2,39p' "$0"; exit 0 ;;
        --*) echo "unknown option $1" >&2; exit 2 ;;
        *) recordings+=("$1"); shift ;;
    esac
done
((${#recordings[@]})) || recordings=("$root"/bench/recordings/xvnc-*.rfb)
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "--rounds wants a positive number" >&2; exit 2; }
[[ $load =~ ^[0-9]+$ ]] || { echo "--load wants a number of busy loops" >&2; exit 2; }
# shellcheck source=../lib/pinning.sh
source "$root/bench/lib/pinning.sh"
if [[ -n $cpus ]]; then bench_pin "$cpus" || exit 2; fi
bin=$(cd "$build/bin" && pwd)
logs=${logs:-$build/product-vs-tigervnc-logs}

missing=()
for program in vncviewer Xvfb xdpyinfo prosody prosodyctl openssl setsid; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
for program in rfb-replay-server ospray agent-sim controller-sim webrtc-plugin; do
    [[ -e $bin/$program ]] || missing+=("$bin/$program")
done
if ((${#missing[@]})); then
    echo "missing: ${missing[*]} (scripts/deps.sh installs the packages; build the targets into $build)" >&2
    exit 1
fi

rm -rf "$logs"
STACK_QUIET=1
# shellcheck source=../../scripts/lib/stack.sh
source "$root/scripts/lib/stack.sh"
stack_init "$bin" "$logs"
# The busy loops go with everything else, whatever ends the script.
trap bench_on_exit EXIT

# --- measuring --------------------------------------------------------------------

# utime + stime of PID in clock ticks (0 once it has gone).
ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    stat=${stat##*) }
    local fields
    read -r -a fields <<<"$stat"
    # After the name: state is field 3, utime 14 and stime 15.
    echo $((fields[11] + fields[12]))
}
tick_ms=$((1000 / $(getconf CLK_TCK)))

# The scheduler's own run time of PID's threads in microseconds (the sum of
# /proc/PID/task/*/schedstat, kept in nanoseconds), read without starting a
# process; 0 once it has gone. Ticks are samples: over a window of a second
# a process whose threads run in short bursts can be off by a good part of
# it, so the rounds give this figure beside them.
run_us() {
    local task line total=0
    for task in /proc/"$1"/task/*; do
        read -r line 2>/dev/null <"$task/schedstat" || continue
        total=$((total + ${line%% *} / 1000))
    done
    echo "$total"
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

# The replay server's next line that starts with WORD, within SECONDS; the
# server's lines come through a pipe on REPLAY_FD.
replay_line() {
    local word=$1 seconds=$2 line
    while IFS= read -r -t "$seconds" line <&"$REPLAY_FD"; do
        printf '%s\n' "$line" >>"$logs/replay-server.log"
        if [[ $line == "$word"* ]]; then
            printf '%s\n' "$line"
            return 0
        fi
        if [[ $line == "session "*failed* ]]; then
            echo "replay server: $line" >&2
            return 1
        fi
    done
    echo "replay server: no \"$word\" line within $seconds s" >&2
    return 1
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { # values on stdin: "min M median M max M"
    sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        printf "min %g median %g max %g", v[1], m, v[NR] }'
}

# shot NAME DISPLAY: in the first round, a picture of the viewer's screen at
# the session's end (after the measurement), to see what each viewer showed.
shot() {
    ((round == 1)) && command -v import >/dev/null 2>&1 || return 0
    DISPLAY=$2 import -silent -window root "$logs/$1-${name%.rfb}.png" 2>/dev/null || true
}

# --- the two viewers -----------------------------------------------------------------

# Results of the last round: time in ms, CPU in ms of the viewer, its X server, the agent;
# with --threads, the viewer's threads.
r_time=0 r_viewer=0 r_x=0 r_agent=0 r_threads= r_run_viewer=0 r_run_x=0

# measure VIEWER_PID X_PID [AGENT_PID]: waits for the session's first request
# and its end, and takes the CPU in between (see above).
measure() {
    local viewer=$1 x=$2 agent=${3:-}
    replay_line first-request 60 >/dev/null || return 1
    local v0 x0 a0=0
    v0=$(ticks "$viewer") x0=$(ticks "$x")
    local rv0 rx0
    rv0=$(run_us "$viewer") rx0=$(run_us "$x")
    [[ -z $agent ]] || a0=$(ticks "$agent")
    local -A t0=() t1=()
    ((threads)) && thread_ticks "$viewer" t0
    local end
    end=$(replay_line end 300) || return 1
    sleep 0.5
    r_threads=
    if ((threads)); then
        thread_ticks "$viewer" t1
        r_threads=$(thread_report t0 t1)
    fi
    r_viewer=$((($(ticks "$viewer") - v0) * tick_ms))
    r_x=$((($(ticks "$x") - x0) * tick_ms))
    r_run_viewer=$((($(run_us "$viewer") - rv0) / 1000))
    r_run_x=$((($(run_us "$x") - rx0) / 1000))
    r_agent=0
    [[ -z $agent ]] || r_agent=$((($(ticks "$agent") - a0) * tick_ms))
    read -r _ _ r_time _ <<<"$end"
    proc_alive "$viewer" || { echo "the viewer ended during the session" >&2; return 1; }
}

run_vncviewer() {
    DISPLAY=$vnc_display vncviewer -PreferredEncoding=Tight -QualityLevel=7 -CustomCompressLevel=1 -CompressLevel=9 -AutoSelect=0 \
        -FullColor -Shared -RemoteResize=0 -AcceptClipboard=0 -SendClipboard=0 -SendPrimary=0 -SetPrimary=0 \
        "127.0.0.1::$replay_port" </dev/null >>"$logs/vncviewer.log" 2>&1 &
    local pid=$!
    if ! measure "$pid" "$vnc_x"; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        stack_show_log "$logs/vncviewer.log"
        return 1
    fi
    shot vncviewer "$vnc_display"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    replay_line session 10 >/dev/null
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

# The viewer as a user runs it: default settings (no diagnostic log), else
# as scripts/lib/stack.sh starts it.
start_ospray() {
    local log=$STACK_LOGS/viewer.log
    : >"$STACK_DIR/config/TALVEX/Farolink.conf"
    : >"$STACK_DIR/deployment.ini"
    mkdir -p "$STACK_LOGS/viewer"
    STACK_ENV=("DISPLAY=$ospray_display" "TMPDIR=$STACK_DIR/tmp" "XDG_CONFIG_HOME=$STACK_DIR/config"
        "XDG_DATA_HOME=$STACK_LOGS/viewer" "XDG_CACHE_HOME=$STACK_DIR/cache" "XDG_RUNTIME_DIR=$STACK_DIR/runtime"
        "OSPRAY_DEPLOYMENT=$STACK_DIR/deployment.ini" "QT_QPA_PLATFORM=xcb")
    stack_spawn viewer /dev/null "$log" "$STACK_BIN/ospray" "$STACK_SESSION"
}

run_ospray() {
    fresh_controller_log
    stack_start_controller
    start_ospray
    local ok=0
    measure "${STACK_PID[viewer]}" "$ospray_x" "${STACK_PID[agent-sim]}" || ok=1
    ((ok)) || shot ospray "$ospray_display"
    stack_close_viewer >/dev/null 2>&1 || true
    stack_wait 5 "" stack_gone "${STACK_PID[controller-sim]}" || true
    stack_stop_one controller-sim
    exec {STACK_CONTROLLER_FD}>&-
    STACK_CONTROLLER_FD=
    rm -f "$STACK_CONTROLLER_IN"
    if ((ok)); then
        stack_show_log "$STACK_LOGS/viewer.log"
        stack_show_log "$STACK_LOGS/agent-sim.log"
        return 1
    fi
    replay_line session 10 >/dev/null
}

# --- the run -----------------------------------------------------------------------------

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "vncviewer: $(vncviewer -h 2>&1 | sed -n 's/^\(TigerVNC Viewer.*\)$/\1/p' | head -n 1)"
STACK_XVFB_GEOMETRY=1920x1200
stack_start_xvfb
vnc_display=$STACK_VIEWER_DISPLAY vnc_x=${STACK_PID[xvfb]}
STACK_PID[xvfb-vncviewer]=$vnc_x
STACK_ORDER+=(xvfb-vncviewer)
unset 'STACK_PID[xvfb]'
stack_start_xvfb
ospray_display=$STACK_VIEWER_DISPLAY ospray_x=${STACK_PID[xvfb]}
stack_start_prosody
STACK_RFB_PORT=$(proc_free_port)
stack_start_agent

bench_load_start "$load"
echo "pinning: $(bench_pinning_text)"
worst=
for recording in "${recordings[@]}"; do
    name=$(basename "$recording")
    rm -f "$STACK_DIR/replay.out"
    mkfifo "$STACK_DIR/replay.out"
    "$bin/rfb-replay-server" "$recording" --paced --port "$STACK_RFB_PORT" --sessions $((2 * rounds)) \
        --timeout 600 </dev/null >"$STACK_DIR/replay.out" 2>>"$logs/replay-server.log" &
    replay_pid=$!
    STACK_PID[replay-server]=$replay_pid
    STACK_ORDER+=(replay-server)
    exec {REPLAY_FD}<"$STACK_DIR/replay.out"
    replay_port=$(replay_line listening 20 | cut -d' ' -f2)
    described=$(replay_line recording 5 | cut -d' ' -f3-)
    echo "session $name: $described, $rounds rounds"
    times_v=() times_o=() ratios=() cpu_ratios=() run_ratios=()
    cpu_vv=() cpu_vx=() cpu_ov=() cpu_ox=() cpu_oa=()
    for ((round = 1; round <= rounds; round++)); do
        run_vncviewer || exit 1
        tv=$r_time vv=$r_viewer vx=$r_x threads_v=$r_threads rvv=$r_run_viewer rvx=$r_run_x
        run_ospray || exit 1
        to=$r_time ov=$r_viewer ox=$r_x oa=$r_agent threads_o=$r_threads rov=$r_run_viewer rox=$r_run_x
        ratio=$(awk -v a="$tv" -v b="$to" 'BEGIN { printf "%.3f", a / b }')
        cpu_ratio=$(awk -v a="$((ov + ox))" -v b="$((vv + vx))" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
        run_ratio=$(awk -v a="$((rov + rox))" -v b="$((rvv + rvx))" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
        printf '  round %d: vncviewer %s ms, CPU viewer %d + X %d ms; ospray %s ms, CPU viewer %d + X %d ms, agent-sim %d ms; time ratio %s, CPU ratio %s\n' \
            "$round" "$tv" "$vv" "$vx" "$to" "$ov" "$ox" "$oa" "$ratio" "$cpu_ratio"
        printf '    run time (scheduler): vncviewer %d + X %d ms; ospray %d + X %d ms; ratio %s\n' \
            "$rvv" "$rvx" "$rov" "$rox" "$run_ratio"
        if ((threads)); then
            printf '    vncviewer threads: %s\n    ospray threads: %s\n' "$threads_v" "$threads_o"
        fi
        times_v+=("$tv") times_o+=("$to") ratios+=("$ratio") cpu_ratios+=("$cpu_ratio") run_ratios+=("$run_ratio")
        cpu_vv+=("$vv") cpu_vx+=("$vx") cpu_ov+=("$ov") cpu_ox+=("$ox") cpu_oa+=("$oa")
    done
    wait "$replay_pid" 2>/dev/null || true
    unset 'STACK_PID[replay-server]'
    exec {REPLAY_FD}<&-
    sum_v=() sum_o=()
    for ((i = 0; i < rounds; i++)); do sum_v+=($((cpu_vv[i] + cpu_vx[i]))) sum_o+=($((cpu_ov[i] + cpu_ox[i]))); done
    echo "  vncviewer time ms $(printf '%s\n' "${times_v[@]}" | spread); CPU ms: viewer $(printf '%s\n' "${cpu_vv[@]}" | spread), X $(printf '%s\n' "${cpu_vx[@]}" | spread), both $(printf '%s\n' "${sum_v[@]}" | spread)"
    echo "  ospray    time ms $(printf '%s\n' "${times_o[@]}" | spread); CPU ms: viewer $(printf '%s\n' "${cpu_ov[@]}" | spread), X $(printf '%s\n' "${cpu_ox[@]}" | spread), both $(printf '%s\n' "${sum_o[@]}" | spread); agent-sim apart $(printf '%s\n' "${cpu_oa[@]}" | spread)"
    median_ratio=$(printf '%s\n' "${ratios[@]}" | median)
    echo "  vncviewer's time over ours $(printf '%s\n' "${ratios[@]}" | spread); our CPU (viewer + X) over vncviewer's $(printf '%s\n' "${cpu_ratios[@]}" | spread)"
    echo "  the same by the scheduler's run time: $(printf '%s\n' "${run_ratios[@]}" | spread)"
    echo "product-vs-tigervnc[$name] $median_ratio"
    if [[ -z $worst ]] || awk -v a="$median_ratio" -v b="$worst" 'BEGIN { exit !(a < b) }'; then worst=$median_ratio; fi
done
bench_load_stop
echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "product-vs-tigervnc $worst"
