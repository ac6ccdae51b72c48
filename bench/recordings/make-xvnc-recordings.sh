#!/usr/bin/env bash
# Makes the sessions recorded from a real X server: TigerVNC's Xvnc at
# 1920x1080 serves the viewer's engine (rfb-snapshot, which asks for the
# engine's default pixel format and Tight levels) through rfb-record-proxy,
# which writes what Xvnc sends, while this script drives the desktop:
#
#   xvnc-photos.rfb   feh shows photos full screen: one, the next, back again
#   xvnc-text.rfb     a full-screen xterm scrolls text (C headers, licences)
#   xvnc-desktop.rfb  a desktop with a photo background whose windows
#                     (xterm, xclock, xeyes, xlogo, a photo) move and resize
#   xvnc-pages.rfb    a full-screen xterm shows screens of text in turn, each
#                     written a few lines at a time (small updates, no scrolling)
#
#   bench/recordings/make-xvnc-recordings.sh [BUILD_DIR] [OUT_DIR] [NAME...]
#
# BUILD_DIR defaults to build-bench, OUT_DIR to this folder; NAMEs (photos,
# text, desktop, pages) make only those. Xvnc answers each of the engine's
# FramebufferUpdateRequests with one update, at most 60 a second, so the
# recordings hold the updates as a real session had them; a busy machine
# merges more changes into each update, which changes the counts a little
# but not the kind of session. The photos are made here (ImageMagick's
# plasma fractals, seeded), nothing is downloaded.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
out=${2:-$here}
shift $(($# > 2 ? 2 : $#))
wanted=("$@")
((${#wanted[@]})) || wanted=(photos text desktop pages)
build=$(cd "$build" && pwd)
source "$root/scripts/lib/procs.sh"

proxy=$build/bin/rfb-record-proxy
snapshot=$build/bin/rfb-snapshot
for tool in "$proxy" "$snapshot"; do
  [[ -x $tool ]] || { echo "missing $tool (build the tools first)" >&2; exit 1; }
done
# ImageMagick's own convert (a wrapper of another name may come first in PATH).
convert=/usr/bin/convert
for program in Xvnc xdotool xsetroot xdpyinfo xterm xclock xeyes xlogo feh "$convert"; do
  command -v "$program" >/dev/null || { echo "missing $program (scripts/deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The engine's defaults, not this user's settings.
export XDG_CONFIG_HOME=$work/config

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# --- the photos ------------------------------------------------------------------

# Photo-like pictures: a seeded plasma fractal (natural shapes and colour),
# softened, under a sky-to-ground colour gradient.
make_photos() {
  local dir=$work/photos i
  mkdir -p "$dir"
  local gradients=('#3a6ea5-#e8d8a0' '#87a8c8-#4a6b2a' '#f0b060-#402818' '#204060-#a0c0a0'
    '#c8d8e8-#605040' '#803020-#e0c080' '#5080b0-#303818' '#d0d0c0-#283848')
  for i in $(seq 1 8); do
    "$convert" -seed "$i" -size 640x360 plasma:fractal -blur 0x1.5 -resize 1920x1080 -modulate 100,70 \
      \( -size 1920x1080 "gradient:${gradients[$((i - 1))]}" \) -compose overlay -composite \
      -quality 92 "$dir/photo-$i.jpg" &
  done
  wait
}

# --- one recording ------------------------------------------------------------------

xvnc_pid=
display=
start_xvnc() {
  local attempt
  for attempt in 1 2 3; do
    port=$(proc_free_port)
    rm -f "$work/display"
    Xvnc -rfbport "$port" -interface 127.0.0.1 -localhost -SecurityTypes None -geometry 1920x1080 -depth 24 \
      -nolisten tcp -displayfd 3 3>"$work/display" </dev/null >>"$work/xvnc.log" 2>&1 &
    xvnc_pid=$!
    pids+=("$xvnc_pid")
    if wait_for 20 test -s "$work/display" && wait_for 10 proc_port_open "$port"; then
      display=:$(tr -dc '0-9' <"$work/display")
      export DISPLAY=$display
      return 0
    fi
    kill "$xvnc_pid" 2>/dev/null || true
    wait "$xvnc_pid" 2>/dev/null || true
  done
  echo "Xvnc did not start (see $work/xvnc.log)" >&2
  cat "$work/xvnc.log" >&2
  exit 1
}

# app COMMAND...: an X program on the desktop, ended with the session.
apps=()
app() {
  "$@" </dev/null >>"$work/apps.log" 2>&1 &
  apps+=($!)
  pids+=($!)
}

# window CLASS: the id of that program's mapped window, once it is there.
find_window() {
  found=$(xdotool search --onlyvisible --classname "$window_class" 2>/dev/null | head -n 1)
  [[ -n $found ]]
}
window() {
  window_class=$1
  wait_for 20 find_window || { echo "no $1 window" >&2; return 1; }
  echo "$found"
}

# record NAME SETUP DRIVE: a desktop made by SETUP, a session recorded while
# DRIVE runs.
record() {
  local name=$1 setup=$2 drive=$3
  local file=$out/xvnc-$name.rfb
  start_xvnc
  "$setup"
  sleep 1
  rm -f "$file"
  "$proxy" "127.0.0.1:$port" "$file" >"$work/proxy.out" 2>"$work/proxy.err" &
  local proxy_pid=$!
  pids+=("$proxy_pid")
  wait_for 10 grep -q '^listening ' "$work/proxy.out"
  local proxy_port
  proxy_port=$(sed -n 's/^listening //p' "$work/proxy.out")
  "$snapshot" "127.0.0.1:$proxy_port" "$work/$name.png" --updates 100000000 --timeout 3600 2>"$work/$name.log" &
  local client=$!
  pids+=("$client")
  wait_for 10 grep -q '^client connected' "$work/proxy.out"
  sleep 1
  local started=$SECONDS
  "$drive"
  sleep 1
  # The engine goes; the proxy ends with its connection and closes the file.
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  wait "$proxy_pid" || { cat "$work/proxy.err" >&2; exit 1; }
  local pid
  for pid in "${apps[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  apps=()
  kill "$xvnc_pid" 2>/dev/null || true
  wait "$xvnc_pid" 2>/dev/null || true
  echo "xvnc-$name: $((SECONDS - started)) s driven, $(sed -n 's/^recorded //p' "$work/proxy.out")"
}

# --- photos: feh full screen, stepping through the photos -----------------------------

photos_setup() {
  xsetroot -solid black
  app feh --fullscreen --hide-pointer --image-bg black --cycle-once "$work"/photos/*.jpg
  photos_window=$(window feh)
  # Keys go in as a person's would, to the focused window.
  xdotool windowfocus --sync "$photos_window"
}

photos_drive() {
  local key
  # A few pictures at a person's pace: each is drawn, then looked at. feh
  # draws a picture in narrow strips, and Xvnc sends each strip it has when
  # the engine asks: thousands of small updates, nearly all one JPEG
  # rectangle each.
  for key in Right Left; do
    xdotool key "$key"
    sleep 2
  done
}

# --- text: a full-screen terminal scrolling text -----------------------------------------

text_setup() {
  xsetroot -solid '#202020'
  # A program that prints like a build or a log: lines at a steady pace,
  # then whole files at once.
  cat >"$work/scroll.sh" <<'EOF'
#!/usr/bin/env bash
n=0
for f in /usr/include/stdio.h /usr/include/string.h; do
  while IFS= read -r line; do
    printf '%s\n' "$line"
    ((++n % 6)) || sleep 0.02
  done <"$f"
done
for f in /usr/share/common-licenses/GPL-3 /usr/include/signal.h; do
  cat "$f"
  sleep 0.5
done
sleep 1000
EOF
  chmod +x "$work/scroll.sh"
  : >"$work/scroll.go"
  # It waits for its cue, so that the whole scroll is recorded.
  app xterm -maximized -fa 'DejaVu Sans Mono' -fs 10 -bg '#101418' -fg '#d0d0d0' \
    -e bash -c "while [[ -e '$work/scroll.go' ]]; do sleep 0.1; done; exec '$work/scroll.sh'"
  window xterm >/dev/null
}

text_drive() {
  rm -f "$work/scroll.go"
  # The scroll runs for about 10 s on an idle machine.
  sleep 12
}

# --- pages: screens of text in turn, written a few lines at a time ---------------------

pages_setup() {
  xsetroot -solid '#202020'
  # A screen of text at a time, as a pager or a program that redraws its
  # screen shows it: the screen is cleared, then filled a few lines at a
  # time; lines are cut to the terminal's width, so nothing scrolls.
  cat >"$work/pages.sh" <<'EOF'
#!/usr/bin/env bash
read -r rows cols < <(stty size)
n=0
for f in /usr/include/stdio.h; do
  while IFS= read -r line; do
    if ((n % (rows - 1) == 0)); then
      sleep 0.1
      clear
    fi
    printf '%s\n' "${line:0:cols-1}"
    ((++n % 4)) || sleep 0.01
  done <"$f"
done
sleep 1000
EOF
  chmod +x "$work/pages.sh"
  : >"$work/pages.go"
  app xterm -maximized -fa 'DejaVu Sans Mono' -fs 10 -bg '#101418' -fg '#d0d0d0' \
    -e bash -c "while [[ -e '$work/pages.go' ]]; do sleep 0.1; done; exec '$work/pages.sh'"
  window xterm >/dev/null
}

pages_drive() {
  rm -f "$work/pages.go"
  # Some 14 screens; the drawing ends within some 5 s on an idle machine.
  sleep 7
}

# --- desktop: windows moved and resized over a photo background ----------------------------

desktop_setup() {
  feh --no-fehbg --bg-fill "$work/photos/photo-3.jpg"
  app xterm -geometry 100x35+60+60 -fa 'DejaVu Sans Mono' -fs 10 -e bash -c 'man bash | cat; sleep 1000'
  app xclock -geometry 220x220+1500+80 -update 1
  app xeyes -geometry 260x180+1450+700
  app xlogo -geometry 300x300+900+600
  app feh --geometry 640x400+1000+300 --scale-down "$work/photos/photo-7.jpg"
  desktop_windows=("$(window xterm)" "$(window xclock)" "$(window xeyes)" "$(window xlogo)" "$(window feh)")
}

# move WINDOW X0 Y0 X1 Y1 STEPS: drags a window in steps, as a hand would.
move() {
  local w=$1 x0=$2 y0=$3 x1=$4 y1=$5 steps=$6 i
  for ((i = 1; i <= steps; i++)); do
    xdotool windowmove "$w" $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps)) \
      mousemove $((x0 + (x1 - x0) * i / steps + 40)) $((y0 + (y1 - y0) * i / steps + 10))
    sleep 0.015
  done
}

# size WINDOW W0 H0 W1 H1 STEPS: resizes a window in steps.
size() {
  local w=$1 w0=$2 h0=$3 w1=$4 h1=$5 steps=$6 i
  for ((i = 1; i <= steps; i++)); do
    xdotool windowsize "$w" $((w0 + (w1 - w0) * i / steps)) $((h0 + (h1 - h0) * i / steps))
    sleep 0.015
  done
}

desktop_drive() {
  local term=${desktop_windows[0]} clock=${desktop_windows[1]} eyes=${desktop_windows[2]}
  local logo=${desktop_windows[3]} photo=${desktop_windows[4]}
  move "$term" 60 60 600 300 20
  move "$photo" 1000 300 300 500 20
  size "$photo" 640 400 900 560 10
  move "$logo" 900 600 200 150 15
  move "$clock" 1500 80 1100 650 10
  move "$eyes" 1450 700 700 250 15
  move "$term" 600 300 60 60 15
}

echo "making the photos"
make_photos
for name in "${wanted[@]}"; do
  case $name in
    photos) record photos photos_setup photos_drive ;;
    text) record text text_setup text_drive ;;
    desktop) record desktop desktop_setup desktop_drive ;;
    pages) record pages pages_setup pages_drive ;;
    *) echo "unknown recording $name (photos, text, desktop, pages)" >&2; exit 2 ;;
  esac
done
