#!/bin/sh
# Runs every kill sweep at every point (every suite of the reliability tests whose name ends in "Kill": the updater
# in both modes, with and without its children, the safe rewrites, and what is added beside them), each test case
# in a sandbox appliance of its own, JOBS at a time; `make test` runs a sample.
#   usage: tools/kill-sweep.sh BUILD_DIR [JOBS]
set -eu

build="$1"
jobs="${2:-2}"
program="$build/tests/reliability_tests"
out="$build/kill-sweep"
mkdir -p "$out"
# "Suite." lines, then "  Case  # GetParam() = ..." lines.
cases="$("$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' |
    grep -E '(^|/)[A-Za-z]+Kill\.')"
# shellcheck disable=SC2016 # the inner shell expands its own arguments
echo "$cases" | ZUVO_KILL_SWEEP=all xargs -P "$jobs" -I{} sh -c '
    log="$1/$(echo "$3" | tr "/" "_").log"
    if "$2/sandbox" "$2/tests/reliability_tests" --gtest_filter="$3" >"$log" 2>&1; then
        echo "kill sweep: $3 passed"
    else
        echo "kill sweep: $3 FAILED (see $log)"
        exit 1
    fi' sh "$out" "$build" {}
