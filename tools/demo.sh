#!/bin/sh
# The demo: a sandbox appliance with an installed system gets an update built by tools/make-update.sh; the
# updater runs in it while its progress is shown as the appliance's interface shows it, then what changed is
# shown. The appliance's files stay on this machine afterwards, to be looked at.
#
# usage: demo.sh [BUILD_DIR [MODE]]   MODE: zuvoboot (the default, a USB boot disk) or junior (raw flash);
#        MODE may also come from the environment (make demo MODE=junior).
set -eu

build=${1:-build/release}
mode=${2:-${MODE:-zuvoboot}}
case "$mode" in
zuvoboot | junior) ;;
*) echo "demo: MODE must be zuvoboot or junior, not '$mode'" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
for f in "$build/sandbox" "$build/updater/updater" "$build/tests/cksum_standin"; do
    if [ ! -x "$f" ]; then
        echo "demo: $f is missing; build first (make build)" >&2
        exit 2
    fi
done

root="$build/demo-appliance-$mode"
rm -rf "$root"
mkdir -p "$root"
status=0
"$build/sandbox" --root "$root" -- /bin/bash "$here/demo-appliance.sh" "$build" "$mode" || status=$?
printf '\nThe appliance of this demo stays in %s (volume1, tmpRoot, var/log, ...).\n' "$root"
exit "$status"
