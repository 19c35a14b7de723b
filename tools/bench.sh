#!/bin/sh
# The benchmarks: the Google Benchmark programs of bench/, then one whole update of realistic size in a
# sandbox appliance beside the floor of the same work done by the bare tools.
#
# usage: bench.sh [BUILD_DIR [MODE]]   MODE: zuvoboot (default) or junior; also from the environment.
set -eu

build=${1:-build/bench}
mode=${2:-${MODE:-zuvoboot}}
case "$mode" in
zuvoboot | junior) ;;
*) echo "bench: MODE must be zuvoboot or junior, not '$mode'" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

for b in "$build"/bench/*_bench; do
    [ -x "$b" ] && "$b"
done

for f in "$build/sandbox" "$build/updater/updater" "$build/tests/cksum_standin"; do
    if [ ! -x "$f" ]; then
        echo "bench: $f is missing; build with -DZUVO_TESTS=ON first" >&2
        exit 2
    fi
done
# The benchmarks that need the appliance's devices and fixed paths run again inside a sandbox appliance.
"$build/sandbox" "$build/bench/zuvo_bench" --benchmark_filter='^(BM_SpaceInfoEnum|BM_UserGet|BM_TaskStoreLoad|BM_TaskStoreSave|BM_ShareDBRebuild|BM_ShareDBDump|BM_ShareEnum|BM_PoolMetaGetAll|BM_PoolMetaGetAllInRebuild)/'
# The volume listing mounts its own volumes and writes its own space map: a sandbox of its own.
"$build/sandbox" "$build/bench/zuvo_bench" --benchmark_filter='^BM_MountVolAllEnum/'
# The recycle-bin migration lays out its own volumes and shares: a sandbox of its own.
"$build/sandbox" "$build/bench/zuvo_bench" --benchmark_filter='^BM_RecycleMigration/'
# The folder copy and move mount their own volumes too.
"$build/sandbox" "$build/bench/zuvo_bench" --benchmark_filter='^BM_(CopyTree|MoveTree)/'
root="$build/bench-appliance"
rm -rf "$root"
mkdir -p "$root"
status=0
"$build/sandbox" --root "$root" -- /bin/bash "$here/bench-appliance.sh" "$build" "$mode" || status=$?
rm -rf "$root"
exit "$status"
