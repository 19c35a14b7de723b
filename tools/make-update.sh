#!/bin/sh
# Builds an update directory the way a release is shipped: "VERSION", the boot images, the boot loader, their
# checksum list "checksum.zuvo", the root-file-system archive "hda1.tgz" (xz data), "packages",
# "indexdb.tgz" and the updater program itself.
#
# usage: make-update.sh DIR UPDATER CKSUM
#   DIR      update directory to create (emptied first)
#   UPDATER  the updater program to ship in it
#   CKSUM    a program that prints "<crc> <size> <name>" for "-o 3 FILE" (the appliance's cksum)
# Sizes and versions come from the environment: KERNEL_KB (2048), RAMDISK_KB (4096), ARCHIVE_KB (16384),
# MODEL (ZV4100), MAJOR (4), MINOR (0), BUILD (3800).
set -eu

dir=$1
updater=$2
cksum=$3
kernel_kb=${KERNEL_KB:-2048}
ramdisk_kb=${RAMDISK_KB:-4096}
archive_kb=${ARCHIVE_KB:-16384}

rm -rf "$dir"
mkdir -p "$dir/packages"

# Image bytes: random, so that no image equals what the appliance holds.
image() { # kilobytes file
    head -c $(($1 * 1024)) /dev/urandom >"$2"
}

image "$kernel_kb" "$dir/zImage"
image "$ramdisk_kb" "$dir/rd.bin"
image 4 "$dir/vendor"
image 64 "$dir/RedBoot.msys"

# The root file system: a tar of text files, compressed with xz whatever the archive's name says.
tree=$(mktemp -d)
mkdir -p "$tree/etc" "$tree/usr/lib"
echo "release ${MAJOR:-4}.${MINOR:-0}-${BUILD:-3800}" >"$tree/etc/release"
head -c $((archive_kb * 768)) /dev/urandom | base64 -w 120 >"$tree/usr/lib/payload"
tar -C "$tree" -cf "$tree.tar" etc usr
xz -T0 -1 -c "$tree.tar" >"$dir/hda1.tgz"
extract_kb=$((($(wc -c <"$tree.tar") + 1023) / 1024))
rm -rf "$tree" "$tree.tar"

printf 'package list of %s\n' "${BUILD:-3800}" >"$dir/packages/INDEX"
printf 'index database\n' | xz -c >"$dir/indexdb.tgz"

cat >"$dir/VERSION" <<EOF
unique="${MODEL:-ZV4100}"
majorversion="${MAJOR:-4}"
minorversion="${MINOR:-0}"
buildphase="0"
buildnumber="${BUILD:-3800}"
extractsize="$extract_kb"
packageextractsize="64"
indexdbextractsize="16"
EOF

# One line per image: "<crc> <size> <name> <position> <sum>", the sample being the first four bytes, then
# the totals line.
: >"$dir/checksum.zuvo"
sizes=0 positions=0 sums=0
for name in RedBoot.msys zImage rd.bin vendor; do
    # shellcheck disable=SC2046 # the crc and the size, as two words
    set -- $("$cksum" -o 3 "$dir/$name")
    crc=$1 size=$2
    sum=$(od -An -tu1 -N4 "$dir/$name" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s + 0 }')
    echo "$crc $size $name $size $sum" >>"$dir/checksum.zuvo"
    sizes=$((sizes + size)) positions=$((positions + size)) sums=$((sums + sum))
done
echo "#Zuvocksum $sizes $positions $sums" >>"$dir/checksum.zuvo"

cp "$updater" "$dir/updater"
chmod 755 "$dir/updater"
