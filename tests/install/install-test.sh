#!/usr/bin/env bash
# The installed viewer against the controller stand-in:
#
#   install-test.sh BUILD_DIR WORK_DIR
#
# Installs the build into WORK_DIR/stage/usr (cmake --install --prefix),
# checks the layout (no deployment file, nothing outside the prefix), then
# starts controller-sim (from the build) and the installed viewer through its
# bin/ link, from a folder that holds none of its own files but files named as
# its animations. Its deployment file is reached as the Debian package reaches
# it: through an absolute link beside the installed executable into an
# etc/ospray folder (of WORK_DIR). The viewer reads the file through the link
# at its start (the domains it holds are found); AUTH reaches the controller;
# then the file goes, and at START the link that leads nowhere counts as a
# missing file, with one warning for each value read; READY and STATUS reach
# the controller, the viewer loads the plug-in from beside its installed
# executable and, on an Xvfb of its own, animates its window icon with the
# installed animations, never with the folder's; CLOSE ends it with
# ABOUT_TO_CLOSE:1 and exit status 0. Exit 0: passed; 1: the failed check is
# named.
set -euo pipefail

build=$(cd "${1:?BUILD_DIR}" && pwd)
work=${2:?WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/procs.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
stage=$work/stage/usr
controller_log=$work/controller-sim.log
viewer_log=$work/viewer.out

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        if proc_alive "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
    done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [[ -z "${controller_fd:-}" ]] || exec {controller_fd}>&-
}
trap cleanup EXIT

fail() {
    printf 'FAILED: %s\n' "$1" >&2
    local log
    for log in "${@:2}"; do
        [[ -s "$log" ]] || continue
        printf -- '--- last lines of %s\n' "$log" >&2
        tail -n 30 "$log" >&2
    done
    exit 1
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds or the time is up.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
has_line() { [[ -f "$1" ]] && grep -qE -- "$2" "$1"; }

echo "install into $stage"
cmake --install "$build" --prefix "$stage" >"$work/install.log" 2>&1 || fail "cmake --install" "$work/install.log"
for file in lib/ospray/ospray lib/ospray/webrtc-plugin lib/ospray/progress_indeterminate_normal.gif \
    lib/ospray/progress_indeterminate_stopped.gif share/applications/ospray.desktop share/doc/ospray/deployment.ini.template; do
    [[ -f "$stage/$file" ]] || fail "$file is not installed"
done
[[ -x "$stage/lib/ospray/ospray" ]] || fail "the installed viewer is not executable"
[[ -L "$stage/bin/ospray" && "$(readlink -f "$stage/bin/ospray")" == "$stage/lib/ospray/ospray" ]] ||
    fail "bin/ospray does not lead to lib/ospray/ospray"
! grep -qiE '^(Key|Token|FallbackPassword)=.+' "$stage/share/doc/ospray/deployment.ini.template" ||
    fail "the installed template holds a value that should be secret"
# The site makes the deployment file; an install outside the package leaves
# its place beside the viewer free and writes nothing outside the prefix.
[[ ! -e "$stage/lib/ospray/deployment.ini" && ! -L "$stage/lib/ospray/deployment.ini" ]] ||
    fail "the install put a deployment file beside the viewer"
outside=$(find "$work/stage" -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z "$outside" ]] || fail "the install wrote outside its prefix: $outside"

# Folders of its own, the diagnostic log switched on.
export HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME/TALVEX" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$work/run"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Debug]\nEnabled=true\nLevel=0\n' >"$XDG_CONFIG_HOME/TALVEX/Farolink.conf"
# The deployment file beside the viewer, through the link the package makes
# (absolute, into a folder of the site's configuration), readable by the
# account that runs the viewer only.
unset OSPRAY_DEPLOYMENT
deployment=$work/etc/ospray/deployment.ini
mkdir -p "$(dirname "$deployment")"
printf '[Domains]\nEUC1_PRODUCTION_Management=management.install-test.invalid\nEUC1_PRODUCTION_Platform=platform.install-test.invalid\n' >"$deployment"
chmod 600 "$deployment"
ln -s "$deployment" "$stage/lib/ospray/deployment.ini"

# An X server of its own when there is one to start; else the viewer runs offscreen.
x_display=
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 20 test -s "$work/display" || fail "Xvfb did not come up" "$work/xvfb.log"
    x_display=:$(tr -dc '0-9' <"$work/display")
    export DISPLAY=$x_display QT_QPA_PLATFORM=xcb
else
    echo "no Xvfb, xdotool or xprop: the viewer runs offscreen and its window icon is not checked"
    unset DISPLAY
    export QT_QPA_PLATFORM=offscreen
fi

# A link of the right form to an XMPP server that is not there: the viewer
# connects, which loads the plug-in, and keeps trying.
token=0123456789abcdef0123456789abcdef
params=$(printf 'token=%s' "$token" | base64 -w0)
dead_port=$(proc_free_port)
start="START:{\"link\":\"kvr://$token.viewer@acme.test.invalid?params=$params\",\"xmpp\":{\"host\":\"127.0.0.1\",\"port\":$dead_port,\"tlsMode\":2,\"domain\":\"test.invalid\"}}"
mkfifo "$work/controller.in"
exec {controller_fd}<>"$work/controller.in"
"$build/bin/controller-sim" <"$work/controller.in" >"$controller_log" 2>&1 &
pids+=($!)
controller_pid=$!
wait_for 20 has_line "$controller_log" 'listening on ' || fail "controller-sim did not listen" "$controller_log"

# The folder it starts in holds files named as its animations: a still
# picture and one that is no GIF at all. The viewer never reads them.
fixtures=$here/../ui/taskbar/fixtures
for name in progress_indeterminate_normal.gif progress_normal.gif progress_state_stopped.gif; do
    cp "$fixtures/one_frame_yellow.gif" "$work/run/$name"
done
for name in progress_indeterminate_stopped.gif progress_stopped.gif; do
    cp "$fixtures/broken.gif" "$work/run/$name"
done

echo "start $stage/bin/ospray"
(cd "$work/run" && exec "$stage/bin/ospray" install-session) >"$viewer_log" 2>&1 &
viewer_pid=$!
pids+=("$viewer_pid")
viewer_logs() { cat "$XDG_DATA_HOME"/TALVEX/Farolink/Ospray-*.log 2>/dev/null; }
wait_for 40 has_line "$controller_log" "<<< AUTH:install-session" ||
    fail "no AUTH:install-session from the installed viewer" "$controller_log" "$viewer_log"
# The domains come from the file at the start, before AUTH.
! viewer_logs | grep -q 'No domains for' ||
    fail "the viewer did not read its deployment file through the link beside it: $(viewer_logs | grep -m1 'No domains for')"
echo "the viewer read its deployment file through $stage/lib/ospray/deployment.ini"

# The XMPP session reads its values at START; by then the link leads nowhere.
rm "$deployment"
printf '%s\n' "$start" >&"$controller_fd"
for command in "READY:" "STATUS:"; do
    wait_for 40 has_line "$controller_log" "<<< $command" || fail "no $command from the installed viewer" "$controller_log" "$viewer_log"
done
echo "the controller received AUTH, READY and STATUS"
stun_warning='Deployment value Xmpp/StunHost is not set \(deployment\.ini\)'
stun_warned() { viewer_logs | grep -qE "$stun_warning"; }
wait_for 20 stun_warned || fail "no warning that the deployment file's value Xmpp/StunHost is missing"
repeated=$(viewer_logs | grep -oE 'Deployment value [^ ]+ is not set' | sort | uniq -d)
[[ -z "$repeated" ]] || fail "warned more than once: $repeated"
echo "a link that leads nowhere counts as a missing deployment file, one warning for each value"

plugin_loaded() { grep -rqs 'Loaded: ' "$XDG_DATA_HOME"; }
plugin_missing() { grep -rqs 'Plugin not found' "$XDG_DATA_HOME"; }
wait_for 40 plugin_loaded || fail "the installed viewer did not load its plug-in$(plugin_missing && echo ' (not found)')" "$viewer_log"
echo "the viewer loaded the plug-in from $stage/lib/ospray"

if [[ -n "$x_display" ]]; then
    window=
    find_window() { window=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | head -n 1); [[ -n "$window" ]]; }
    wait_for 20 find_window || fail "the viewer shows no window on $x_display" "$viewer_log"
    # While it connects, the icon runs through the animation's frames.
    declare -A icons=()
    collect_icon() {
        local icon
        icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | md5sum)
        xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (32 x 32)' && icons[$icon]=1
        ((${#icons[@]} >= 3))
    }
    wait_for 20 collect_icon || fail "the window icon did not animate (${#icons[@]} icons seen)" "$viewer_log"
    echo "the window icon animates with the installed animations"
fi

printf 'CLOSE:\n' >&"$controller_fd"
status=0
wait_for 30 eval '! proc_alive "$viewer_pid"' || fail "the viewer did not end after CLOSE" "$viewer_log"
wait "$viewer_pid" || status=$?
((status == 0)) || fail "the installed viewer ended with status $status" "$viewer_log"
has_line "$controller_log" '<<< ABOUT_TO_CLOSE:1' || fail "no ABOUT_TO_CLOSE:1" "$controller_log"
echo "CLOSE ended the installed viewer with ABOUT_TO_CLOSE:1 and exit status 0"
