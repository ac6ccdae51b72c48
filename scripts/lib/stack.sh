# The whole local stack, one component at a time, for scripts/demo.sh and the
# end-to-end test (tests/e2e): a private prosody, a remote desktop on Xvnc,
# agent-sim signed in as the device and bridging its data channel to that
# desktop, controller-sim serving the viewer's socket, and the viewer.
#
# Source it from a bash script that runs with `set -euo pipefail`, then:
#
#   stack_init BIN_DIR LOG_DIR        folders, secrets, clean-up on every exit
#   stack_start_prosody
#   stack_start_desktop [PROGRAM...]  or stack_use_rfb PORT for a server of your own
#   stack_start_agent
#   stack_start_controller
#   stack_start_xvfb                  (only without a display of your own)
#   stack_start_viewer DISPLAY
#   ...                               stack_close_viewer, stack_stop
#
# Every process is started here, recorded by its id and stopped by that id
# (stack_stop runs from the EXIT trap). Everything listens on 127.0.0.1 only.
# Secrets (the XMPP password and the link's token) are made up per run, kept
# in files of the run's private folder and in environment variables, never on
# a command line, and masked in every log that a component writes through us.
#
# A start function that fails prints the component's name, what went wrong
# and the last lines of its log, and returns non-zero.

STACK_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
STACK_SOURCE_DIR=$(cd "$STACK_LIB_DIR/../.." && pwd)
source "$STACK_LIB_DIR/procs.sh"

# Company and device part of the link; the domain is the fixture's plain one
# (the viewer trusts only the system's certificate authorities, so it signs
# in without TLS on loopback).
STACK_COMPANY=acme
STACK_DEVICE=device
STACK_SESSION=demo-session
# What the controller's DEVICE_INFO names the device: the viewer's title and
# device label show the name.
STACK_DEVICE_NAME=${STACK_DEVICE_NAME:-Demo desktop}
STACK_DEVICE_ID=${STACK_DEVICE_ID:-1001}
STACK_DESKTOP_GEOMETRY=${STACK_DESKTOP_GEOMETRY:-1024x768}
STACK_XVFB_GEOMETRY=${STACK_XVFB_GEOMETRY:-1280x1024}
STACK_DESKTOP_COLOR=${STACK_DESKTOP_COLOR:-#1f6f8b}

STACK_AS=()          # prefix that runs a command as the invoking user (demo as root via sudo)
declare -A STACK_PID=()
STACK_ORDER=()
STACK_DISPLAY_PIDS=()
STACK_QUIET=${STACK_QUIET:-0}

# One line to the terminal.
stack_say() {
    [[ "$STACK_QUIET" == 1 ]] || printf '%s\n' "$*"
}

# The last lines of LOG on stderr, secrets masked.
stack_show_log() {
    local log=$1 lines=${2:-20}
    [[ -s "$log" ]] || return 0
    {
        printf -- '--- last lines of %s\n' "$log"
        tail -n "$lines" "$log" | stack_mask_lines
        printf -- '---\n'
    } >&2
}

# NAME: MESSAGE, then the last lines of LOG (if given) on stderr.
stack_report_failure() {
    local name=$1 message=$2 log=${3:-}
    printf '%s failed: %s\n' "$name" "$message" >&2
    [[ -z "$log" ]] || stack_show_log "$log"
}

stack_now_ms() {
    local t=${EPOCHREALTIME/./}
    echo $((t / 1000))
}

stack_gone() {
    ! proc_alive "$1"
}

# stack_wait SECONDS PID COMMAND...: polls COMMAND until it succeeds (0), PID
# (when not empty) ends (2) or the time is up (1).
stack_wait() {
    local seconds=$1 pid=$2
    shift 2
    local deadline=$(($(stack_now_ms) + seconds * 1000))
    while :; do
        if "$@"; then return 0; fi
        if [[ -n "$pid" ]] && ! proc_alive "$pid"; then
            "$@" && return 0
            return 2
        fi
        (($(stack_now_ms) < deadline)) || return 1
        sleep 0.05
    done
}

# Copies lines from stdin to stdout with the run's secrets replaced by ***.
stack_mask_lines() {
    local line secret
    while IFS= read -r line || [[ -n "$line" ]]; do
        for secret in "${STACK_TOKEN:-}" "${STACK_PASSWORD:-}" "${STACK_PARAMS:-}"; do
            [[ -z "$secret" ]] || line=${line//"$secret"/***}
        done
        printf '%s\n' "$line"
    done
}

stack_random_hex() {
    head -c "$1" /dev/urandom | od -An -tx1 | tr -d ' \n'
}

# stack_init BIN_DIR LOG_DIR: the run's private folder (removed at the end),
# the log folder (kept), the secrets, and the clean-up trap.
stack_init() {
    STACK_BIN=$(cd "$1" && pwd)
    mkdir -p "$2"
    STACK_LOGS=$(cd "$2" && pwd)
    local program
    for program in ospray webrtc-plugin agent-sim controller-sim; do
        if [[ ! -e "$STACK_BIN/$program" ]]; then
            stack_report_failure set-up "$STACK_BIN/$program is missing (not built?)"
            return 1
        fi
    done
    STACK_UMASK=$(umask)
    umask 077
    STACK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ospray-stack.XXXXXX")
    mkdir -p "$STACK_DIR/tmp" "$STACK_DIR/runtime" "$STACK_DIR/config/TALVEX" "$STACK_DIR/prosody"
    if ((${#STACK_AS[@]})); then
        chown -R "$STACK_UID:$STACK_GID" "$STACK_DIR" "$STACK_LOGS"
    fi
    # The device's token is the link's: the agent signs in as <token>.<company>,
    # the viewer as kestrel-<token>.<company>.
    STACK_TOKEN=$(stack_random_hex 16)
    STACK_PASSWORD=
    STACK_PARAMS=
    trap stack_on_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

stack_on_exit() {
    local status=$?
    trap '' INT TERM HUP
    stack_stop
    exit "$status"
}

# Makes FILE (a log) if needed and gives it to the invoking user.
stack_own() {
    [[ -e "$1" ]] || : >"$1"
    if ((${#STACK_AS[@]})); then chown "$STACK_UID:$STACK_GID" "$1"; fi
}

# Inside a child: closes our ends of the command pipes, which are ours alone.
stack_close_pipes() {
    if [[ -n "${STACK_AGENT_FD:-}" ]]; then exec {STACK_AGENT_FD}>&-; fi
    if [[ -n "${STACK_CONTROLLER_FD:-}" ]]; then exec {STACK_CONTROLLER_FD}>&-; fi
}

# stack_spawn NAME STDIN LOG COMMAND...: starts COMMAND in a session of its own
# (so that Ctrl+C reaches only us and the stop runs in order), as the invoking
# user, with the variables of STACK_ENV exported. Sets STACK_PID[NAME].
stack_spawn() {
    local name=$1 input=$2 log=$3
    shift 3
    [[ -p "$log" ]] || stack_own "$log"
    (
        stack_close_pipes
        if ((${#STACK_ENV[@]})); then export "${STACK_ENV[@]}"; fi
        exec "${STACK_AS[@]}" setsid "$@"
    ) <"$input" >>"$log" 2>&1 &
    STACK_PID[$name]=$!
    STACK_ORDER+=("$name")
    STACK_ENV=()
}
STACK_ENV=()

stack_log_line() { # LOG PATTERN: the log has a line with PATTERN (extended regex)
    [[ -f "$1" ]] && grep -qE -- "$2" "$1"
}

# --- prosody ---------------------------------------------------------------

stack_start_prosody() {
    local fixture=$STACK_SOURCE_DIR/tests/fixtures/prosody-fixture.sh
    local accounts=$STACK_DIR/accounts
    printf '%s.%s %s\nkestrel-%s.%s %s\n' "$STACK_TOKEN" "$STACK_COMPANY" plain.test \
        "$STACK_TOKEN" "$STACK_COMPANY" plain.test >"$accounts"
    stack_own "$accounts"
    STACK_PROSODY_DIR=$STACK_DIR/prosody
    stack_own "$STACK_LOGS/prosody-setup.log"
    if ! PROSODY_FIXTURE_ACCOUNTS=0 PROSODY_FIXTURE_LINK_ACCOUNTS=0 PROSODY_FIXTURE_EXTRA_ACCOUNTS=$accounts PROSODY_FIXTURE_LOG_LEVEL=warn \
        "${STACK_AS[@]}" bash "$fixture" start "$STACK_PROSODY_DIR" >"$STACK_LOGS/prosody-setup.log" 2>&1; then
        stack_report_failure prosody "it did not start" "$STACK_LOGS/prosody-setup.log"
        return 1
    fi
    rm -f "$accounts"
    STACK_XMPP_PORT=$(sed -n 's/^XMPP_PORT=//p' "$STACK_PROSODY_DIR/server.env")
    STACK_DOMAIN=$(sed -n 's/^XMPP_PLAIN_DOMAIN=//p' "$STACK_PROSODY_DIR/server.env")
    STACK_PASSWORD=$(sed -n 's/^XMPP_PASSWORD=//p' "$STACK_PROSODY_DIR/server.env")
    STACK_PROSODY_PID=$(cat "$STACK_PROSODY_DIR/prosody.pid")
    STACK_PROSODY_STARTED=1
    ln -sf "$STACK_PROSODY_DIR/prosody.log" "$STACK_LOGS/prosody.log"
    stack_say "$(printf '%-15s XMPP on 127.0.0.1:%s, domain %s, accounts of the device and the viewer (pid %s)' \
        prosody "$STACK_XMPP_PORT" "$STACK_DOMAIN" "$STACK_PROSODY_PID")"
}

# --- X servers ---------------------------------------------------------------

# stack_start_x NAME LOG PROGRAM ARGS...: an X server that picks a free display
# number itself (-displayfd); sets STACK_X_DISPLAY.
stack_start_x() {
    local name=$1 log=$2
    shift 2
    local displayfile=$STACK_DIR/$name.display
    stack_own "$displayfile"
    stack_own "$log"
    (
        stack_close_pipes
        exec "${STACK_AS[@]}" setsid "$@" -displayfd 3 3>"$displayfile"
    ) </dev/null >>"$log" 2>&1 &
    STACK_PID[$name]=$!
    STACK_ORDER+=("$name")
    if ! stack_wait 20 "${STACK_PID[$name]}" test -s "$displayfile"; then
        stack_report_failure "$name" "no display came up" "$log"
        return 1
    fi
    STACK_X_DISPLAY=:$(tr -dc '0-9' <"$displayfile")
}

stack_x_ready() { # DISPLAY
    DISPLAY=$1 xdpyinfo >/dev/null 2>&1
}

# stack_start_desktop [PROGRAM...]: Xvnc on a free display and port with a
# plain background and the given X programs, each one word with its arguments
# separated by blanks, e.g. "xlogo -geometry 200x200+40+40".
stack_start_desktop() {
    local log=$STACK_LOGS/desktop.log
    local attempt
    for attempt in 1 2 3; do
        STACK_RFB_PORT=$(proc_free_port)
        stack_start_x desktop "$log" Xvnc -rfbport "$STACK_RFB_PORT" -interface 127.0.0.1 -localhost \
            -SecurityTypes None -geometry "$STACK_DESKTOP_GEOMETRY" -depth 24 -nolisten tcp -AlwaysShared || return 1
        STACK_DESKTOP_DISPLAY=$STACK_X_DISPLAY
        if stack_wait 10 "${STACK_PID[desktop]}" proc_port_open "$STACK_RFB_PORT"; then
            break
        fi
        # The port was taken in between: try another one.
        stack_stop_one desktop
        if ((attempt == 3)); then
            stack_report_failure desktop "Xvnc did not open 127.0.0.1:$STACK_RFB_PORT" "$log"
            return 1
        fi
    done
    DISPLAY=$STACK_DESKTOP_DISPLAY "${STACK_AS[@]}" xsetroot -solid "$STACK_DESKTOP_COLOR" >>"$log" 2>&1 || true
    local spec i=0 names=()
    for spec in "$@"; do
        i=$((i + 1))
        local words
        read -r -a words <<<"$spec"
        STACK_ENV=("DISPLAY=$STACK_DESKTOP_DISPLAY")
        stack_spawn "desktop-app-$i" /dev/null "$STACK_LOGS/desktop-apps.log" "${words[@]}"
        names+=("${words[0]}")
    done
    STACK_DESKTOP_APPS=$i
    local shown=${names[*]:-no programs}
    stack_say "$(printf '%-15s Xvnc %s, %s, RFB on 127.0.0.1:%s, with %s (pid %s)' \
        "remote desktop" "$STACK_DESKTOP_DISPLAY" "$STACK_DESKTOP_GEOMETRY" "$STACK_RFB_PORT" "${shown// /, }" "${STACK_PID[desktop]}")"
}

# An RFB server that runs already (--rfb): the agent bridges to it.
stack_use_rfb() {
    STACK_RFB_PORT=$1
    if ! proc_port_open "$STACK_RFB_PORT"; then
        stack_report_failure "remote desktop" "nothing accepts connections on 127.0.0.1:$STACK_RFB_PORT"
        return 1
    fi
    stack_say "$(printf '%-15s your RFB server on 127.0.0.1:%s' "remote desktop" "$STACK_RFB_PORT")"
}

# An X server for the viewer when there is no display to use.
stack_start_xvfb() {
    stack_start_x xvfb "$STACK_LOGS/xvfb.log" Xvfb -screen 0 "${STACK_XVFB_GEOMETRY}x24" -nolisten tcp || return 1
    STACK_VIEWER_DISPLAY=$STACK_X_DISPLAY
    if ! stack_wait 10 "${STACK_PID[xvfb]}" stack_x_ready "$STACK_VIEWER_DISPLAY"; then
        stack_report_failure Xvfb "display $STACK_VIEWER_DISPLAY does not answer" "$STACK_LOGS/xvfb.log"
        return 1
    fi
    stack_say "$(printf '%-15s Xvfb %s, %s, for the viewer (pid %s)' "viewer screen" "$STACK_VIEWER_DISPLAY" \
        "$STACK_XVFB_GEOMETRY" "${STACK_PID[xvfb]}")"
}

# --- agent-sim ----------------------------------------------------------------

stack_start_agent() {
    local log=$STACK_LOGS/agent-sim.log
    # Commands go in through a pipe that we hold open; its output goes through
    # the masker, since it prints addresses that carry the token.
    STACK_AGENT_IN=$STACK_DIR/agent.in
    STACK_AGENT_OUT=$STACK_DIR/agent.out
    mkfifo "$STACK_AGENT_IN" "$STACK_AGENT_OUT"
    if ((${#STACK_AS[@]})); then chown "$STACK_UID:$STACK_GID" "$STACK_AGENT_IN" "$STACK_AGENT_OUT"; fi
    exec {STACK_AGENT_FD}<>"$STACK_AGENT_IN"
    stack_own "$log"
    (
        trap '' INT
        stack_close_pipes
        stack_mask_lines
    ) <"$STACK_AGENT_OUT" >>"$log" &
    STACK_PID[agent-log]=$!
    STACK_ORDER+=(agent-log)
    STACK_ENV=("OSPRAY_AGENT_PASSWORD=$STACK_PASSWORD")
    stack_spawn agent-sim "$STACK_AGENT_IN" "$STACK_AGENT_OUT" "$STACK_BIN/agent-sim" --host 127.0.0.1 \
        --port "$STACK_XMPP_PORT" --domain "$STACK_DOMAIN" --user "$STACK_TOKEN.$STACK_COMPANY" --plain \
        --rfb-port "$STACK_RFB_PORT"
    if ! stack_wait 20 "${STACK_PID[agent-sim]}" stack_log_line "$log" '^signed-in '; then
        stack_report_failure agent-sim "it did not sign in" "$log"
        return 1
    fi
    stack_say "$(printf '%-15s signed in as the device, bridges its data channel to 127.0.0.1:%s (pid %s)' \
        agent-sim "$STACK_RFB_PORT" "${STACK_PID[agent-sim]}")"
}

# A line for the agent (see tools/agent-sim: stop, busy, quit, ...).
stack_agent_command() {
    printf '%s\n' "$1" >&"$STACK_AGENT_FD"
}

# --- controller-sim -------------------------------------------------------------

# The START payload: the link (its token in the user part and in "params") and
# the XMPP options of this stack. Needs STACK_PARAMS.
stack_start_payload() {
    local link="kvr://$STACK_TOKEN.$STACK_DEVICE@$STACK_COMPANY.$STACK_DOMAIN/?params=$STACK_PARAMS"
    printf '{"link":"%s","xmpp":{"host":"127.0.0.1","port":%s,"password":"%s","tlsMode":1,"domain":"%s"},"user":"demo-operator","policy":0}' \
        "$link" "$STACK_XMPP_PORT" "$STACK_PASSWORD" "$STACK_DOMAIN"
}

# The DEVICE_INFO payload: the device's name and id.
stack_device_info_payload() {
    local name=${STACK_DEVICE_NAME//\\/\\\\}
    name=${name//\"/\\\"}
    printf '{"deviceName":"%s","deviceId":%d}' "$name" "$STACK_DEVICE_ID"
}

stack_start_controller() {
    local log=$STACK_LOGS/controller-sim.log
    local commands=$STACK_DIR/controller.commands
    STACK_PARAMS=$(printf 'token=%s&version=6.43&os_type=windows' "$STACK_TOKEN" | base64 -w0)
    printf 'START:%s\nDEVICE_INFO:%s\n' "$(stack_start_payload)" "$(stack_device_info_payload)" >"$commands"
    if ((${#STACK_AS[@]})); then chown "$STACK_UID:$STACK_GID" "$commands"; fi
    STACK_CONTROLLER_IN=$STACK_DIR/controller.in
    mkfifo "$STACK_CONTROLLER_IN"
    if ((${#STACK_AS[@]})); then chown "$STACK_UID:$STACK_GID" "$STACK_CONTROLLER_IN"; fi
    exec {STACK_CONTROLLER_FD}<>"$STACK_CONTROLLER_IN"
    # Its socket goes to the run's own folder (TMPDIR), where the viewer looks.
    STACK_ENV=("TMPDIR=$STACK_DIR/tmp")
    stack_spawn controller-sim "$STACK_CONTROLLER_IN" "$log" "$STACK_BIN/controller-sim" --commands-file "$commands"
    if ! stack_wait 20 "${STACK_PID[controller-sim]}" stack_log_line "$log" 'listening on '; then
        stack_report_failure controller-sim "it did not listen" "$log"
        return 1
    fi
    rm -f "$commands"
    stack_say "$(printf '%-15s serves the viewer'"'"'s socket, sends START with the link and XMPP options and DEVICE_INFO naming "%s" after AUTH (pid %s)' \
        controller-sim "$STACK_DEVICE_NAME" "${STACK_PID[controller-sim]}")"
}

# A command for the viewer, through the controller (e.g. "CLOSE:").
stack_controller_command() {
    printf '%s\n' "$1" >&"$STACK_CONTROLLER_FD"
}

# --- the viewer -------------------------------------------------------------------

stack_start_viewer() {
    STACK_VIEWER_DISPLAY=$1
    local log=$STACK_LOGS/viewer.log
    # Settings and logs of its own: the diagnostic log switched on, in the log folder.
    printf '[Debug]\nEnabled=true\nLevel=0\n' >"$STACK_DIR/config/TALVEX/Farolink.conf"
    : >"$STACK_DIR/deployment.ini"
    mkdir -p "$STACK_LOGS/viewer"
    if ((${#STACK_AS[@]})); then chown -R "$STACK_UID:$STACK_GID" "$STACK_DIR/config" "$STACK_DIR/deployment.ini" "$STACK_LOGS/viewer"; fi
    STACK_ENV=("DISPLAY=$STACK_VIEWER_DISPLAY" "TMPDIR=$STACK_DIR/tmp" "XDG_CONFIG_HOME=$STACK_DIR/config"
        "XDG_DATA_HOME=$STACK_LOGS/viewer" "XDG_CACHE_HOME=$STACK_DIR/cache" "XDG_RUNTIME_DIR=$STACK_DIR/runtime"
        "OSPRAY_DEPLOYMENT=$STACK_DIR/deployment.ini" "QT_QPA_PLATFORM=xcb")
    STACK_VIEWER_STARTED_MS=$(stack_now_ms)
    stack_spawn viewer /dev/null "$log" "$STACK_BIN/ospray" "$STACK_SESSION"
    local controller_log=$STACK_LOGS/controller-sim.log
    if ! stack_wait 30 "${STACK_PID[viewer]}" stack_log_line "$controller_log" '<<< READY:'; then
        stack_report_failure viewer "it did not take the session (no READY)" "$log"
        return 1
    fi
    stack_say "$(printf '%-15s on display %s, took START and answered READY (pid %s)' viewer "$STACK_VIEWER_DISPLAY" \
        "${STACK_PID[viewer]}")"
}

# The viewer's top-level window on its display (empty while none is mapped).
stack_viewer_window() {
    DISPLAY=$STACK_VIEWER_DISPLAY xdotool search --onlyvisible --pid "${STACK_PID[viewer]}" 2>/dev/null | head -n 1
}

# Ends the viewer the way its controller does: CLOSE, then waits for its exit.
# Returns the viewer's exit status (or 124 when it had to be stopped).
stack_close_viewer() {
    local pid=${STACK_PID[viewer]:-}
    [[ -n "$pid" ]] || return 0
    if proc_alive "$pid" && proc_alive "${STACK_PID[controller-sim]:-}"; then
        stack_controller_command "CLOSE:"
        stack_wait 20 "" stack_gone "$pid" || true
    fi
    if proc_alive "$pid"; then
        stack_stop_one viewer
        return 124
    fi
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    unset 'STACK_PID[viewer]'
    return "$status"
}

# --- stopping -----------------------------------------------------------------------

# Stops one recorded process by its id: TERM, a few seconds, then KILL.
stack_stop_one() {
    local name=$1
    local pid=${STACK_PID[$name]:-}
    [[ -n "$pid" ]] || return 0
    if proc_alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        if ! stack_wait 5 "" stack_gone "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            stack_wait 2 "" stack_gone "$pid" || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
    unset "STACK_PID[$name]"
}

# Stops everything that was started, newest first; the viewer is closed as
# its controller would close it. Removes the private folder.
stack_stop() {
    stack_close_viewer >/dev/null 2>&1 || true
    # The controller leaves when its viewer has gone; the agent on "quit".
    if [[ -n "${STACK_PID[controller-sim]:-}" ]]; then
        stack_wait 3 "" stack_gone "${STACK_PID[controller-sim]}" || true
    fi
    if [[ -n "${STACK_PID[agent-sim]:-}" ]] && proc_alive "${STACK_PID[agent-sim]}"; then
        stack_agent_command quit 2>/dev/null || true
        stack_wait 3 "" stack_gone "${STACK_PID[agent-sim]}" || true
    fi
    local i name
    for ((i = ${#STACK_ORDER[@]} - 1; i >= 0; i--)); do
        name=${STACK_ORDER[$i]}
        stack_stop_one "$name"
    done
    STACK_ORDER=()
    [[ -z "${STACK_AGENT_FD:-}" ]] || exec {STACK_AGENT_FD}>&-
    [[ -z "${STACK_CONTROLLER_FD:-}" ]] || exec {STACK_CONTROLLER_FD}>&-
    STACK_AGENT_FD=
    STACK_CONTROLLER_FD=
    if [[ "${STACK_PROSODY_STARTED:-0}" == 1 ]]; then
        # The log is kept (without account names: it was written at "warn").
        bash "$STACK_SOURCE_DIR/tests/fixtures/prosody-fixture.sh" stop "$STACK_PROSODY_DIR" >/dev/null 2>&1 || true
        rm -f "$STACK_LOGS/prosody.log"
        if cp "$STACK_PROSODY_DIR/prosody.log" "$STACK_LOGS/prosody.log" 2>/dev/null; then stack_own "$STACK_LOGS/prosody.log"; fi
        STACK_PROSODY_STARTED=0
    fi
    if [[ -n "${STACK_DIR:-}" && -d "$STACK_DIR" ]]; then
        rm -rf "$STACK_DIR"
    fi
    STACK_DIR=
}
