#!/usr/bin/env bash
# rfb-record-proxy and rfb-replay-server together, with the viewer's engine
# (rfb-snapshot) as the client:
#   1. a session of rfb-test-server recorded through the proxy holds the
#      bytes the server itself recorded (--record), from the first on;
#   2. that recording, replayed paced, gives the engine its updates one per
#      request and ends with the request after the last one; the engine then
#      stays connected past its server time-out (its request for the whole
#      screen is answered).
#
#   record-replay-test.sh TEST_SERVER PROXY REPLAY_SERVER SNAPSHOT
set -euo pipefail

test_server=$1 proxy=$2 replay=$3 snapshot=$4
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config

fail() {
    echo "FAILED: $*" >&2
    local f
    for f in "$work"/*.out "$work"/*.err; do
        [[ -s $f ]] && { echo "--- $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

# line_in FILE PATTERN: waits up to 20 s for a line of FILE that matches PATTERN.
line_in() {
    local i
    for ((i = 0; i < 400; i++)); do
        grep -qE -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# 1. Record through the proxy.
mkfifo "$work/server.in"
"$test_server" --scene text --size 320x240 --record "$work/server.rfb" <"$work/server.in" >"$work/server.out" \
    2>"$work/server.err" &
pids+=($!)
exec {server_in}>"$work/server.in"
line_in "$work/server.out" '^listening ' || fail "rfb-test-server did not listen"
port=$(sed -n 's/^listening //p' "$work/server.out")
"$proxy" "127.0.0.1:$port" "$work/proxy.rfb" >"$work/proxy.out" 2>"$work/proxy.err" &
proxy_pid=$!
pids+=("$proxy_pid")
line_in "$work/proxy.out" '^listening ' || fail "rfb-record-proxy did not listen"
proxy_port=$(sed -n 's/^listening //p' "$work/proxy.out")
"$snapshot" "127.0.0.1:$proxy_port" "$work/first.png" --updates 2 --timeout 20 2>"$work/snapshot1.err" \
    || fail "rfb-snapshot through the proxy"
# Its own end of the connection is no loss; it tells what it received.
! grep -q 'lost' "$work/snapshot1.err" || fail "rfb-snapshot took its own disconnect for a loss"
# Each encoding by its name, in whatever order the table has them.
grep -qE '^rfb-snapshot: rectangles: (.*, )?Tight [1-9][0-9]*(,|$)' "$work/snapshot1.err" \
    && grep -qE '^rfb-snapshot: rectangles: (.*, )?CopyRect [0-9]+(,|$)' "$work/snapshot1.err" \
    || fail "rfb-snapshot did not count the rectangles"
wait "$proxy_pid" || fail "rfb-record-proxy ended with an error"
line_in "$work/proxy.out" '^recorded [0-9]+ bytes, [1-9][0-9]* update requests' || fail "no closing line from the proxy"
echo quit >&"$server_in"
exec {server_in}>&-
line_in "$work/server.out" '^client gone' || true
recorded=$(stat -c %s "$work/proxy.rfb")
((recorded > 100)) || fail "the proxy recorded only $recorded bytes"
cmp -n "$recorded" "$work/proxy.rfb" "$work/server.rfb" || fail "the proxy's recording is not what the server sent"
echo "recorded through the proxy: $recorded bytes, the server's own bytes"

# 2. Replay it paced: two updates, then the request after the last one.
"$replay" "$work/proxy.rfb" --paced --updates 2 --timeout 30 >"$work/replay.out" 2>"$work/replay.err" &
replay_pid=$!
pids+=("$replay_pid")
line_in "$work/replay.out" '^listening ' || fail "rfb-replay-server did not listen"
replay_port=$(sed -n 's/^listening //p' "$work/replay.out")
grep -qE '^recording proxy.rfb 320x240 2 updates ' "$work/replay.out" || fail "rfb-replay-server's recording line"
# Asks for more updates than the replay has: it ends by its own time-out,
# 9 s, past the engine's server time-out (a request for the whole screen
# after 5 s, a new connection after 7.5 s without an answer).
"$snapshot" "127.0.0.1:$replay_port" "$work/second.png" --updates 100 --timeout 9 2>"$work/snapshot2.err" \
    || fail "rfb-snapshot against the replay server"
wait "$replay_pid" || fail "rfb-replay-server ended with an error"
grep -q '^first-request 1$' "$work/replay.out" || fail "no first-request line"
grep -qE '^end 1 [0-9.]+ ms [0-9]+ requests [0-9]+ merged$' "$work/replay.out" || fail "no end line"
grep -qE '^clock 1 [1-9][0-9]* [1-9][0-9]* [0-9]+$' "$work/replay.out" || fail "no clock line"
grep -q '^session 1 ok$' "$work/replay.out" || fail "the replayed session did not end well"
grep -q 'time-out after' "$work/snapshot2.err" || fail "the engine did not stay connected to its end"
! grep -q 'lost' "$work/snapshot2.err" || fail "rfb-snapshot took its own disconnect for a loss"
cmp "$work/first.png" "$work/second.png" || fail "the replayed picture differs from the recorded session's"
echo "replayed paced: $(grep '^end 1' "$work/replay.out")"
