#!/usr/bin/env bash
# Makes the recorded sessions that bench/stream_decode replays: rfb-test-server
# at 1920x1080 records what it sends to the viewer's engine (rfb-snapshot,
# which asks for the engine's default pixel format and Tight levels) while
# this script drives the scene through the server's standard input.
#
#   bench/recordings/make-recordings.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build-bench, OUT_DIR to this folder. The pauses only
# give each change its own framebuffer update; a slower machine merges a few
# of them, which changes the counts a little but not the kind of session.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
out=${2:-$here}
server=$build/bin/rfb-test-server
snapshot=$build/bin/rfb-snapshot
for tool in "$server" "$snapshot"; do
  [[ -x $tool ]] || { echo "missing $tool (build the tools first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The engine's defaults, not this user's settings.
export XDG_CONFIG_HOME=$work/config

# record NAME SCENE COMMAND...: a session of the scene's first frame, then one
# update per command (a test-server command such as "scroll DY X Y W H" or
# "draw SEED").
record() {
  local name=$1 scene=$2
  shift 2
  local file=$out/$name.rfb
  rm -f "$file"
  coproc SERVER { "$server" --scene "$scene" --size 1920x1080 --seed 1 --record "$file"; }
  local line port
  read -r line <&"${SERVER[0]}"
  port=${line#listening }
  "$snapshot" "127.0.0.1:$port" "$work/$name.png" --updates 1000000 --timeout 600 2>"$work/$name.log" &
  local client=$!
  until [[ $line == "client connected" ]]; do read -r line <&"${SERVER[0]}"; done
  sleep 1
  local cmd
  for cmd in "$@"; do
    echo "$cmd" >&"${SERVER[1]}"
    until [[ $line == "ok ${cmd%% *}" ]]; do
      read -r line <&"${SERVER[0]}"
      [[ $line == error* ]] && { echo "$name: $line" >&2; exit 1; }
    done
    line=
    case $cmd in
      scroll*) sleep 0.3 ;;
      *) sleep 1 ;;
    esac
  done
  sleep 1
  echo quit >&"${SERVER[1]}"
  wait "$SERVER_PID" || true
  # The engine sees the server go and ends by itself.
  wait "$client" || true
  echo "$name: $(stat -c %s "$file") bytes"
}

# A desktop (windows, a document, a photo) whose document window (the top
# right quarter) scrolls by 20 to 80 rows at a time, with four new layouts.
desktop=()
for layout in 2 3 4 5; do
  for dy in 20 40 20 60 20 20 40 80 20 40; do desktop+=("scroll $dy 960 0 960 540"); done
  desktop+=("draw $layout")
done
record desktop-scroll mixed "${desktop[@]}"

# Full screens of text, redrawn with new lines.
text=()
for seed in 2 3 4 5 6 7 8 9 10 11 12; do text+=("draw $seed"); done
record text text "${text[@]}"

# Full-screen photos, each a new picture.
photo=()
for seed in 2 3 4 5 6; do photo+=("draw $seed"); done
record photo photo "${photo[@]}"
