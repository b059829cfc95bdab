#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for TIME seconds each, JOBS at a time, one core each,
# and prints a table of executions, executions per second (wall clock, and per CPU second of the
# process, which a machine shared with other work does not skew as much), coverage and findings.
#
#   fuzz/run_all.sh TIME JOBS [target...]
#
# BUILD (default build/fuzz) is the fuzz build; WORK (default /tmp/fuzz-work) gets, per target, a
# scratch corpus (new inputs; the committed seeds stay as they are), the log and any crash, leak or
# timeout input under <target>/artifacts/.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 TIME JOBS [target...]" >&2
    exit 2
fi
TIME=$1
JOBS=$2
shift 2

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${BUILD:-$HERE/../build/fuzz}
WORK=${WORK:-/tmp/fuzz-work}

if [ $# -gt 0 ]; then
    TARGETS=("$@")
else
    TARGETS=()
    for dir in "$HERE"/corpus/*/; do
        name=$(basename "$dir")
        [ -x "$BUILD/fuzz/$name" ] && TARGETS+=("$name")
    done
fi

run_one() {
    local name=$1
    local dir=$WORK/$name
    mkdir -p "$dir/corpus" "$dir/artifacts"
    local timer=()
    [ -x /usr/bin/time ] && timer=(/usr/bin/time -f "%U %S" -o "$dir/time")
    rm -f "$dir/time"
    ${timer[@]+"${timer[@]}"} "$BUILD/fuzz/$name" -max_total_time="$TIME" -print_final_stats=1 -timeout=25 -rss_limit_mb=2560 \
        -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$HERE/corpus/$name" >"$dir/log" 2>&1
    echo $? >"$dir/status"
}

running=0
for name in "${TARGETS[@]}"; do
    if [ ! -x "$BUILD/fuzz/$name" ]; then
        echo "$name: not built in $BUILD" >&2
        continue
    fi
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

printf '| %s | %s | %s | %s | %s | %s | %s |\n' target execs exec/s 'CPU s' 'execs per CPU s' cov findings
printf '|---|---:|---:|---:|---:|---:|---|\n'
for name in "${TARGETS[@]}"; do
    dir=$WORK/$name
    [ -f "$dir/log" ] || continue
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
    cpu=?
    per_cpu=?
    if [ -f "$dir/time" ] && [ -n "$execs" ]; then
        read -r user sys < <(tail -n 1 "$dir/time")
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
        per_cpu=$(awk -v u="$user" -v s="$sys" -v n="$execs" 'BEGIN { if (u + s > 0) printf "%.0f", n / (u + s); else print "?" }')
    fi
    found=$(find "$dir/artifacts" -type f | wc -l)
    if [ "$found" -eq 0 ]; then
        findings=none
    else
        findings="$found in $dir/artifacts"
    fi
    printf '| `%s` | %s | %s | %s | %s | %s | %s |\n' "$name" "${execs:-?}" "${rate:-?}" "$cpu" "$per_cpu" "${cov:-?}" \
        "$findings"
done
