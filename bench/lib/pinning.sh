# Pinning and load for the benchmark scripts (sourced):
#
#   bench_pin CPUS       this shell and everything it starts from now on run
#                        on CPUS only (taskset's list, e.g. 6,7 or 4-7)
#   bench_load_start N   N busy loops (pure user-space spinning, no system
#                        calls) on the same CPUS (all CPUs without bench_pin),
#                        as other work on the machine would be
#   bench_load_stop      ends them
#   bench_on_exit        the EXIT trap of a script that uses scripts/lib/stack.sh:
#                        the loops go, then everything the stack started
#
# With both, every measured process shares its cores with the loops: each
# hop between threads or processes waits for a scheduler slice, as on a
# machine that has other work.

BENCH_CPUS=
BENCH_LOAD_PIDS=()

bench_pin() {
    local cpus=$1
    command -v taskset >/dev/null 2>&1 || { echo "taskset is missing (util-linux)" >&2; return 1; }
    taskset -pc "$cpus" $$ >/dev/null || { echo "cannot pin to CPUs $cpus" >&2; return 1; }
    BENCH_CPUS=$cpus
}

bench_load_start() {
    local n=$1 i
    for ((i = 0; i < n; i++)); do
        if [[ -n $BENCH_CPUS ]]; then
            taskset -c "$BENCH_CPUS" bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
        else
            bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
        fi
        BENCH_LOAD_PIDS+=($!)
    done
}

bench_load_stop() {
    local pid
    for pid in "${BENCH_LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${BENCH_LOAD_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    BENCH_LOAD_PIDS=()
}

bench_on_exit() {
    local status=$?
    trap '' INT TERM HUP
    bench_load_stop
    stack_stop
    exit "$status"
}

# "cpus 6,7, 2 busy loops" for the scripts' first lines.
bench_pinning_text() {
    printf 'CPUs %s, %d busy loop(s) on them' "${BENCH_CPUS:-any}" "${#BENCH_LOAD_PIDS[@]}"
}
