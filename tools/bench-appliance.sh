#!/bin/bash
# Runs inside a sandbox appliance: times one whole update of realistic size against the floor of the same
# work done by the bare tools on the same bytes (xz -cd, cp, dd, cksum), and prints both and their ratio.
# The updater's fixed waits (verify passes, polls) are shortened to a millisecond per second, so that the
# figure is the updater's own work.
#
# usage: bench-appliance.sh BUILD_DIR MODE   (MODE: zuvoboot or junior)
# Environment: KERNEL_KB (4096), RAMDISK_KB (16384), ARCHIVE_KB (204800), ROUNDS (2).
set -euo pipefail

build=$1
mode=$2
tools=$(cd "$(dirname "$0")" && pwd)
upd=/volume1/upd@te
export KERNEL_KB=${KERNEL_KB:-4096} RAMDISK_KB=${RAMDISK_KB:-16384} ARCHIVE_KB=${ARCHIVE_KB:-204800}
export MS_PER_SECOND=1
rounds=${ROUNDS:-2}

# shellcheck source=tools/appliance.sh
. "$tools/appliance.sh"

echo "building an update: kernel $KERNEL_KB KB, ramdisk $RAMDISK_KB KB, archive $ARCHIVE_KB KB"
"$tools/make-update.sh" /volume1/pristine "$build/updater/updater" "$cksum_o3"
# The medium as it was, to put back before every round.
mkdir -p "$old/medium"
if [ "$mode" = zuvoboot ]; then cp -a /dev/zuvoboot2 "$old/medium/boot"; fi
for i in 0 1 2 3 4 5; do [ -e "/dev/mtd$i" ] && cp "/dev/mtd$i" "$old/medium/mtd$i"; done
cp /.standin/proc/mtd "$old/medium/proc-mtd"

reset() {
    rm -rf "$upd" /volume1/ZuvoUpgrade* /volume1/zuvob@ckup /volume1/floor /tmpRoot/.zuvo /tmp/update.*
    cp -a /volume1/pristine "$upd"
    if [ "$mode" = zuvoboot ]; then rm -rf /dev/zuvoboot2 && cp -a "$old/medium/boot" /dev/zuvoboot2; fi
    for i in 0 1 2 3 4 5; do [ -e "$old/medium/mtd$i" ] && cp "$old/medium/mtd$i" "/dev/mtd$i"; done
    cp "$old/medium/proc-mtd" /.standin/proc/mtd
    rm -rf /.standin/mtd  # the flash stand-in's record of moved partitions
    cat "$upd"/* /dev/mtd* >/dev/null 2>&1 || true
    sync
}
now() { date +%s%N; }

# The same bytes through the bare tools: what the run copies, writes, reads back and decompresses.
floor() {
    local f=/volume1/floor
    mkdir -p "$f/boot" "$f/patch"
    if [ "$mode" = zuvoboot ]; then
        cp -f /dev/zuvoboot2/zImage /dev/zuvoboot2/rd.bin /dev/zuvoboot2/checksum.zuvo "$f/"     # backup
        cp -f "$upd/zImage" "$upd/rd.bin" "$upd/vendor" "$upd/checksum.zuvo" "$f/boot/"         # install
        sync
        cksum "$f/boot/zImage" "$f/boot/rd.bin" "$f/boot/vendor" >/dev/null                     # verify
        cksum "$upd/RedBoot.msys" /dev/mtd0 >/dev/null                                          # changed?
        dd if=/dev/mtd0 of="$f/mtd0" bs=64k status=none                                         # save
        dd if="$upd/RedBoot.msys" of="$f/mtd0" bs=16k conv=notrunc status=none                  # write
        cksum "$f/mtd0" >/dev/null                                                              # read back
    else
        for i in 0 1 2 3 4 5; do dd if="/dev/mtd$i" of="$f/mtd$i" bs=64k status=none; done    # backup
        for img in RedBoot.msys zImage rd.bin vendor; do
            cksum "$upd/$img" >/dev/null                                                        # changed?
        done
        cksum /dev/mtd0 /dev/mtd1 /dev/mtd2 /dev/mtd3 >/dev/null
        i=0
        for img in RedBoot.msys zImage rd.bin vendor; do
            dd if="$upd/$img" of="$f/mtd$i" bs=64k conv=notrunc status=none                     # write
            cksum "$f/mtd$i" >/dev/null                                                         # read back
            i=$((i + 1))
        done
    fi
    xz -cd "$upd/hda1.tgz" >"$f/ZuvoUpgrade.tar"                                                # stage
    cp -f "$upd/zImage" "$upd/rd.bin" "$upd/updater" "$upd/VERSION" "$f/patch/"                 # migration copy
    sync
}

best_run=0 best_floor=0
for r in $(seq "$rounds"); do
    reset
    t0=$(now); floor; t1=$(now)
    reset
    t2=$(now)
    status=0
    "$upd/updater" >/dev/null || status=$?
    t3=$(now)
    if [ "$status" -ne 0 ]; then
        echo "the update failed with $status:" >&2
        cat /var/log/zuvoupdate.log >&2
        exit 1
    fi
    [ -s /volume1/ZuvoUpgrade.tar ] || { echo "nothing was staged" >&2; exit 1; }
    f=$((t1 - t0)) u=$((t3 - t2))
    awk -v r="$r" -v u="$u" -v f="$f" 'BEGIN { printf "  round %d: updater %6.3f s, bare tools %6.3f s\n", r, u / 1e9, f / 1e9 }'
    if [ "$best_run" -eq 0 ] || [ "$u" -lt "$best_run" ]; then best_run=$u; fi
    if [ "$best_floor" -eq 0 ] || [ "$f" -lt "$best_floor" ]; then best_floor=$f; fi
done
awk -v m="$mode" -v u="$best_run" -v f="$best_floor" 'BEGIN {
    printf "whole update (%s mode): updater %.3f s, floor of the bare tools %.3f s, ratio %.2f\n", m, u / 1e9, f / 1e9, u / f
}'
rm -rf "$old"
