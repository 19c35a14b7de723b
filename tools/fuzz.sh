#!/bin/sh
# Runs every fuzz target of a clang build for a bounded time, each in a sandbox appliance of its own, starting
# from its committed corpus. An input that crashes a target is copied into that target's corpus, where the
# corpus replay of `make test` runs it from then on.
#   usage: tools/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]   (default 60; FUZZ_TARGETS="a b" picks targets)
set -eu

build="$1"
seconds="${2:-60}"
src="$(cd "$(dirname "$0")/.." && pwd)"
targets="${FUZZ_TARGETS:-$(cd "$src/fuzz/corpus" && ls)}"
found=0
for t in $targets; do
    run="$build/fuzz-run/$t"
    rm -rf "$run"
    mkdir -p "$run/tmp/corpus" "$run/tmp/crashes"
    cp "$src/fuzz/corpus/$t/"* "$run/tmp/corpus/"
    echo "fuzz: $t for ${seconds}s"
    status=0
    crashed=0
    "$build/sandbox" --root "$run" -- "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=/tmp/crashes/ /tmp/corpus \
        >"$build/fuzz-run/$t.log" 2>&1 || status=$?
    tail -n 12 "$build/fuzz-run/$t.log" | grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" || true
    for crash in "$run/tmp/crashes/"*; do
        [ -e "$crash" ] || continue
        name="$(basename "$crash")"
        cp "$crash" "$src/fuzz/corpus/$t/$name"
        echo "fuzz: $t: $name kept in fuzz/corpus/$t (see $build/fuzz-run/$t.log)"
        crashed=1
        found=1
    done
    if [ "$status" -ne 0 ] && [ "$crashed" -eq 0 ]; then
        echo "fuzz: $t ended with status $status (see $build/fuzz-run/$t.log)"
        found=1
    fi
done
exit "$found"
