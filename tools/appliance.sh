#!/bin/bash
# Lays out a sandbox appliance for the demo and the benchmark (sourced, inside the sandbox): the installed
# system (release 4.0 build 3700, model ZV4100, a 2 GB RAID system partition), the appliance tools this host
# lacks, and the boot medium of the chosen mode with older images on it.
# Needs: build (the build folder), mode (zuvoboot or junior); sets old (a folder of the medium's old contents).
# shellcheck shell=bash disable=SC2154 # build and mode come from the script that sources this one

cksum_o3="$build/tests/cksum_standin"
erase=65536

# ---- the installed system ----------------------------------------------------------------------------------
mkdir -p /etc.defaults /initrd /var/log /tmp/lock
cat >/etc.defaults/VERSION <<'EOF'
majorversion="4"
minorversion="0"
buildphase="0"
buildnumber="3700"
smallfixnumber="0"
EOF
cp /etc.defaults/VERSION /etc/VERSION
printf 'unique="ZV4100"\nsupportraid="yes"\n' >/etc.defaults/zuvoinfo.conf
cp /etc.defaults/zuvoinfo.conf /etc/zuvoinfo.conf
truncate -s 2G /dev/md0  # the system partition: a RAID device of 2 GB

# Appliance tools that this host lacks, and the system partition's mount (the demo keeps "/tmpRoot" a plain
# folder, so that its contents can be looked at afterwards).
cat >/bin/get_key_value <<'EOF'
#!/bin/sh
sed -n "s/^$2=\"\{0,1\}\([^\"]*\)\"\{0,1\}$/\1/p" "$1" | head -n 1
EOF
printf '#!/bin/sh\necho "mount $*" >>/var/log/demo-tools.log\n' >/bin/mount.demo
printf '#!/bin/sh\necho "umount $*" >>/var/log/demo-tools.log\n' >/bin/umount.demo
rm -f /bin/mount /bin/umount
mv /bin/mount.demo /bin/mount
mv /bin/umount.demo /bin/umount
chmod 755 /bin/get_key_value /bin/mount /bin/umount
# The appliance's cksum: "-o 3" for the boot partition's list, the plain form for flash images.
cp /usr/bin/cksum /.standin/host-cksum
cat >/.standin/cksum <<EOF
#!/bin/sh
case "\$1" in -o) exec '$cksum_o3' "\$@" ;; *) exec /.standin/host-cksum "\$@" ;; esac
EOF
chmod 755 /.standin/cksum
/usr/bin/mount --bind /.standin/cksum /usr/bin/cksum
echo "${MS_PER_SECOND:-250}" >/.standin/sleep_ms_per_second

# ---- the boot medium ---------------------------------------------------------------------------------------
erased() { head -c "$1" /dev/zero | tr '\0' '\377'; }
flash() { # index size file-with-content
    { cat "$3"; erased $(($2 - $(wc -c <"$3"))); } >"/dev/mtd$1"
}
# shellcheck disable=SC2059 # the format is the octal escapes of the four bytes
be32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }

mkdir -p /.standin/proc/sys/kernel
echo 0 >/.standin/proc/sys/kernel/zuvo_install_flag
old=$(mktemp -d)
if [ "$mode" = zuvoboot ]; then
    echo 1 >/.standin/proc/sys/kernel/zuvo_dyn_module
    mkdir -p /dev/zuvoboot2
    head -c 1800000 /dev/urandom >/dev/zuvoboot2/zImage
    head -c 3500000 /dev/urandom >/dev/zuvoboot2/rd.bin
    : >/dev/zuvoboot2/checksum.zuvo
    for name in zImage rd.bin; do
        # shellcheck disable=SC2046 # the crc and the size, as two words
        set -- $("$cksum_o3" -o 3 "/dev/zuvoboot2/$name")
        sum=$(od -An -tu1 -N4 "/dev/zuvoboot2/$name" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s }')
        echo "$1 $2 $name $2 $sum" >>/dev/zuvoboot2/checksum.zuvo
    done
    head -c 50000 /dev/urandom >"$old/uboot"
    printf 'dev:    size   erasesize  name\nmtd0: %08x %08x "u-boot"\n' $((2 * erase)) $erase >/.standin/proc/mtd
    flash 0 $((2 * erase)) "$old/uboot"
else
    echo 0 >/.standin/proc/sys/kernel/zuvo_dyn_module
    # RedBoot, zImage, rd.gz, vendor, RedBoot Config, FIS Directory. The kernel partition is one block short
    # of the new kernel, the ramdisk's has blocks to spare: the update moves one across.
    names=("RedBoot" "zImage" "rd.gz" "vendor" "RedBoot Config" "FIS Directory")
    kernel_kb=${KERNEL_KB:-2048} ramdisk_kb=${RAMDISK_KB:-4096}
    blocks=(2 $((kernel_kb / 64 - 1)) $((ramdisk_kb / 64 + 6)) 1 1 1)
    lens=(40000 $((kernel_kb * 1024 - 2 * erase)) $((ramdisk_kb * 1024 - erase)) 3000 1200 1536)
    printf 'dev:    size   erasesize  name\n' >/.standin/proc/mtd
    at=0
    : >"$old/fis"
    for i in 0 1 2 3 4 5; do
        size=$((blocks[i] * erase))
        printf 'mtd%d: %08x %08x "%s"\n' "$i" "$size" "$erase" "${names[i]}" >>/.standin/proc/mtd
        { printf '%s' "${names[i]}"; head -c $((16 - ${#names[i]})) /dev/zero
          be32 $at; be32 $at; be32 $size; be32 0; be32 "${lens[i]}"; head -c 220 /dev/zero; } >>"$old/fis"
        if [ "$i" -lt 5 ]; then
            head -c "${lens[i]}" /dev/urandom >"$old/p$i"
            flash "$i" "$size" "$old/p$i"
        fi
        at=$((at + size))
    done
    flash 5 $erase "$old/fis"
fi

