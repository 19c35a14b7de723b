#!/bin/bash
# The sandbox launcher, on the host: the program's input stays its own, and what the launcher made on the host
# (the folder of another user's file, the attribute store) goes when the program ends, when the launcher is
# stopped, and at the next start when the launcher was killed outright.
# usage: launcher_test.sh SANDBOX BUILD_DIR
set -euo pipefail
sandbox="$1"
build="$2"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# The folders of the launcher with process id $1.
made_by() {
    local d
    for d in "/tmp/zuvo-foreign.$1."* "$build/sandbox-attrs/store.$1."*; do
        [ -e "$d" ] && echo "$d"
    done
    return 0
}

[ "$(printf 'to the program\n' | "$sandbox" /bin/cat)" = "to the program" ] || fail "the program's input was lost"

"$sandbox" /bin/true &
pid=$!
wait "$pid" || fail "a program that succeeds failed"
[ -z "$(made_by "$pid")" ] || fail "left behind after a normal end: $(made_by "$pid")"

# A launcher that runs until told: "up" once its program runs, the folders exist until it goes.
start() {
    coproc LAUNCHER { exec "$sandbox" /bin/sh -c 'echo up; exec cat'; }
    pid=$LAUNCHER_PID
    local line=""
    read -r -t 60 -u "${LAUNCHER[0]}" line || true
    [ "$line" = up ] || fail "the sandbox did not start"
    [ -n "$(made_by "$pid")" ] || fail "the launcher made no folder of its own"
}

start
kill -TERM "$pid"
wait "$pid" || true
[ -z "$(made_by "$pid")" ] || fail "left behind after a stop: $(made_by "$pid")"

start
kill -KILL "$pid"
wait "$pid" || true
left="$(made_by "$pid")"
[ -n "$left" ] || fail "a launcher killed outright cleaned up after all (nothing to show)"
"$sandbox" /bin/true
[ -z "$(made_by "$pid")" ] || fail "the next start left what a killed launcher made: $(made_by "$pid")"
echo "launcher cleans up"
