#!/bin/bash
# Runs inside a sandbox appliance: lays out an installed system and its boot medium, builds an update with
# make-update.sh, runs the updater on it while showing its progress the way the appliance's interface does,
# then shows what changed.
#
# usage: demo-appliance.sh BUILD_DIR MODE   (MODE: zuvoboot or junior)
# Environment: MS_PER_SECOND (250) shortens the updater's waits; sizes as for make-update.sh.
set -euo pipefail

build=$1
mode=$2
tools=$(cd "$(dirname "$0")" && pwd)
upd=/volume1/upd@te

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

# shellcheck source=tools/appliance.sh
. "$tools/appliance.sh"

# ---- the update --------------------------------------------------------------------------------------------
say "Building the update in $upd"
"$tools/make-update.sh" "$upd" "$build/updater/updater" "$cksum_o3"
ls -l "$upd"

snapshot() { # the boot images and the flash, one line each
    if [ "$mode" = zuvoboot ]; then
        for f in /dev/zuvoboot2/*; do printf '%-28s %s\n' "$f" "$(/.standin/host-cksum <"$f")"; done
        printf '%-28s %s\n' /dev/mtd0 "$(/.standin/host-cksum </dev/mtd0)"
    else
        for i in 0 1 2 3 4 5; do
            printf '%-28s %s  %s\n' "/dev/mtd$i" "$(/.standin/host-cksum <"/dev/mtd$i")" \
                "$(sed -n "s/^mtd$i: \([0-9a-f]*\) [0-9a-f]* \(.*\)/size 0x\1 \2/p" /.standin/proc/mtd)"
        done
        echo "FIS directory (name, flash base, size, data length):"
        for i in 0 1 2 3 4 5; do
            name=$(head -c $((i * 256 + 16)) /dev/mtd5 | tail -c 16 | tr -d '\0')
            # shellcheck disable=SC2046 # the directory entry's bytes, one word each
            set -- $(od -An -tx1 -j $((i * 256 + 16)) -N 20 /dev/mtd5)
            printf '  %-16s 0x%s  0x%s  0x%s\n' "$name" "$1$2$3$4" "$9${10}${11}${12}" "${17}${18}${19}${20}"
        done
    fi
}
snapshot >"$old/before"

# ---- the run, watched as the interface watches it ----------------------------------------------------------
stage_name() {
    case "$1" in
    A) echo "Checking the update" ;;
    P) echo "Writing the boot medium" ;;
    C) echo "Installing the system files" ;;
    R) echo "Finishing" ;;
    *) echo "$1" ;;
    esac
}
say "Running $upd/updater ($mode mode)"
"$upd/updater" &
pid=$!
last=""
show() {
    local line
    line=$(head -c 16 /tmp/update.progress 2>/dev/null | tr -d ' ') || return 0
    [ -n "$line" ] && [ "$line" != "$last" ] || return 0
    last=$line
    local stage=${line%%:*} value=${line#*:}
    value=${value%%:*}
    if [ "${value#-}" != "$value" ]; then
        printf '  %-30s failed (error %s)\n' "$(stage_name "$stage")" "${value#-}"
    else
        local bar
        bar=$(printf '%*s' $((value / 5)) '' | tr ' ' '#')
        printf '  %-30s [%-20s] %3d%%\n' "$(stage_name "$stage")" "$bar" "$value"
    fi
}
while kill -0 "$pid" 2>/dev/null; do
    show
    sleep 0.05
done
status=0
wait "$pid" || status=$?
show
if [ "$status" -eq 0 ]; then
    echo "  The update has been completed."
else
    echo "  The update failed with error $status."
fi

# ---- what changed ------------------------------------------------------------------------------------------
say "Exit status: $status"
say "Update log (/var/log/zuvoupdate.log)"
cat /var/log/zuvoupdate.log
if [ -s /tmp/update.message ]; then
    say "Message for the user (/tmp/update.message)"
    cat /tmp/update.message
fi
say "Boot medium before the run (crc, bytes)"
cat "$old/before"
say "Boot medium after the run"
snapshot
if [ "$mode" = zuvoboot ]; then
    say "Saved boot images (/volume1/zuvob@ckup)"
    ls -l /volume1/zuvob@ckup 2>/dev/null || echo "(none)"
fi
say "Staged on the volume"
# shellcheck disable=SC2010 # a listing for the eye, without the update folder shown above
ls -l /volume1 | grep -v ' upd@te$' || true
ls -l /volume1/ZuvoUpgradePackages 2>/dev/null || true
say "Copied for a later system migration (/tmpRoot/.zuvo/patch)"
ls -l /tmpRoot/.zuvo/patch 2>/dev/null || echo "(none)"
say "Tools the updater called"
cat /var/log/demo-tools.log 2>/dev/null || true
rm -rf "$old"
exit "$status"
