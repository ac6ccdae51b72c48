# Process and port helpers shared by the test fixtures and the demo's stack.
# Source it from bash.

# True while PID runs (a zombie counts as gone).
proc_alive() {
    local stat
    [[ -n "${1:-}" ]] || return 1
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ -n "$stat" && "${stat%% *}" != Z ]]
}

# proc_pid_from_file FILE MARK: prints the pid that FILE holds when that
# process runs with MARK on its command line, so that a reused pid never counts.
proc_pid_from_file() {
    local pid
    pid=$(cat "$1" 2>/dev/null) || return 1
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    grep -qa -- "$2" "/proc/$pid/cmdline" 2>/dev/null || return 1
    echo "$pid"
}

# proc_stop_pidfile FILE MARK [SIGNAL]: ends the process of FILE (see above)
# with SIGNAL (TERM), then with KILL after 5 s, and removes FILE.
proc_stop_pidfile() {
    local pid
    if pid=$(proc_pid_from_file "$1" "$2"); then
        kill -"${3:-TERM}" "$pid" 2>/dev/null || true
        local i
        for ((i = 0; i < 100; ++i)); do
            proc_alive "$pid" || break
            sleep 0.05
        done
        proc_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$1"
}

proc_port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port of 127.0.0.1 that nothing listens on now (checked by connecting; a
# port taken in between makes the caller's start fail and try another one).
proc_free_port() {
    local port i
    for ((i = 0; i < 50; ++i)); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        if ! proc_port_open "$port"; then
            echo "$port"
            return 0
        fi
    done
    echo "no free port found" >&2
    return 1
}
