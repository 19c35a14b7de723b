#!/bin/sh
# Prepares a test build for one of the appliance's two differences from this host: big-endian (s390x, run
# under qemu-user) or 32-bit (i386, run natively, or under qemu-user where the kernel runs no 32-bit x86
# program). Does nothing that is already done.
#
# usage: setup-cross.sh s390x|i386 SYSROOT
#
# The cross compiler and qemu are the host's own packages. The target's libraries are Debian's .deb files
# for that architecture, fetched through an apt state of their own under SYSROOT.apt and unpacked into
# SYSROOT: the host's dpkg database never learns of the architecture, so no host package is held back or
# replaced by a foreign one.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: setup-cross.sh s390x|i386 SYSROOT" >&2
    exit 2
fi
arch="$1"
sysroot="$(realpath -m "$2")"
case "$arch" in
s390x) tools="s390x-linux-gnu" multiarch="s390x-linux-gnu" loader="ld64.so.1" ;;
i386) tools="i686-linux-gnu" multiarch="i386-linux-gnu" loader="ld-linux.so.2" ;;
*)
    echo "setup-cross: unknown architecture $arch" >&2
    exit 2
    ;;
esac
# What the build and the tests link against; apt adds what these need at run time.
libraries="libc6-dev libstdc++6 libicu-dev libdb5.3-dev libxml2-dev libsqlite3-dev libgtest-dev libgmock-dev
libcrypt-dev"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# Installs those of the host's packages named that are missing.
install_host() {
    missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    if [ -n "$missing" ]; then
        echo "setup-cross: installing$missing"
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
        # shellcheck disable=SC2086
        $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
    fi
}
if [ "$arch" = s390x ]; then
    install_host "g++-$tools" qemu-user-static
else
    install_host "g++-$tools"
fi

binfmt=/proc/sys/fs/binfmt_misc
binfmt_mounted() {
    if [ ! -e "$binfmt/register" ]; then
        $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
    fi
}

if [ "$arch" = s390x ]; then
    # An s390x package installed through multiarch holds the host's libc6 back and blocks every other
    # foreign install: this setup never makes one, and takes away any that another left.
    foreign="$(dpkg-query -W -f='${binary:Package} ${Status}\n' '*:s390x' 2>/dev/null |
        awk '$NF == "installed" { print $1 }')"
    if [ -n "$foreign" ]; then
        # shellcheck disable=SC2086 # one package name a word
        echo "setup-cross: removing the s390x packages installed on the host:" $foreign
        # shellcheck disable=SC2086
        $sudo apt-get -o DPkg::Lock::Timeout=600 remove -y -qq $foreign
    fi

    # s390x programs start through qemu. The F flag opens the interpreter once, here, so that it also runs
    # where the interpreter's path is not visible (inside the sandbox appliance).
    binfmt_mounted
    if [ -e "$binfmt/qemu-s390x" ] && ! grep -q '^flags:.*F' "$binfmt/qemu-s390x"; then
        echo -1 | $sudo tee "$binfmt/qemu-s390x" > /dev/null
    fi
    if [ ! -e "$binfmt/qemu-s390x" ]; then
        $sudo sh -c "cat /usr/lib/binfmt.d/qemu-s390x.conf > $binfmt/register"
    fi
fi

# The 32-bit build runs natively where the kernel runs 32-bit x86 programs. A kernel without IA32 emulation
# refuses them, and then they start through qemu as the s390x programs do: an entry "qemu-i386" of
# binfmt_misc, which cmake/i386.cmake finds to know that the tests run under an emulator. The entry matches
# an ELF file of 32 bits, little-endian, for the 386, executable or shared (the loader itself).
runs_programs() {
    [ "$arch" != i386 ] && return 0
    "$sysroot/usr/lib/$multiarch/$loader" --version > /dev/null 2>&1 && return 0
    binfmt_mounted
    if [ ! -e "$binfmt/qemu-i386" ]; then
        echo "setup-cross: this kernel does not run 32-bit x86 programs (no IA32 emulation): they run under" \
            "qemu-user"
        install_host qemu-user-static
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        printf ':qemu-i386:M::%s:%s:/usr/bin/qemu-i386-static:F\n' "$magic" "$mask" |
            $sudo tee "$binfmt/register" > /dev/null
    fi
    "$sysroot/usr/lib/$multiarch/$loader" --version > /dev/null 2>&1 && return 0
    echo "setup-cross: neither this kernel nor qemu-user runs the 32-bit x86 programs of $sysroot" >&2
    exit 1
}

stamp="$sysroot/.packages"
# shellcheck disable=SC2086,SC2116 # the list on one line, one blank between names
want="$arch: $(echo $libraries)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    runs_programs
    exit 0
fi

echo "setup-cross: fetching the $arch libraries into $sysroot"
state="$sysroot.apt"
mkdir -p "$state/lists/partial" "$state/archives/partial"
: > "$state/status"
# The host's sources and keys with a state of this architecture alone. A source that serves no such
# architecture (the security archive has no s390x) is only noted by apt.
apt_private() {
    apt-get -q -o Debug::NoLocking=1 -o APT::Sandbox::User=root -o Acquire::Languages=none \
        -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o Dir::State="$state" -o Dir::State::Lists="$state/lists" -o Dir::State::status="$state/status" \
        -o Dir::Cache="$state" -o Dir::Cache::archives="$state/archives" "$@"
}
apt_private update > "$state/update.log" 2>&1 || {
    cat "$state/update.log" >&2
    exit 1
}
# shellcheck disable=SC2086
apt_private install -y -qq --download-only --no-install-recommends $libraries > "$state/install.log" 2>&1 || {
    cat "$state/install.log" >&2
    exit 1
}

new="$sysroot.new"
rm -rf "$new"
mkdir -p "$new"
for deb in "$state"/archives/*.deb; do
    dpkg-deb -x "$deb" "$new"
done
# One library folder, /usr/lib, with /lib a link to it, as on a merged system; links made relative, so that
# they resolve inside the sysroot wherever it is seen from.
if [ -d "$new/lib" ] && [ ! -L "$new/lib" ]; then
    cp -a "$new/lib/." "$new/usr/lib/"
    rm -rf "${new:?}/lib"
fi
ln -s usr/lib "$new/lib"
find "$new" -type l | while read -r link; do
    target="$(readlink "$link")"
    case "$target" in
    /*) ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$new$target")" "$link" ;;
    esac
done
# qemu looks up every path a guest program opens in the sysroot first: only what a program loads may be
# found there, never a file of the appliance's /etc, /var or /usr/bin that a test writes or reads.
for d in "$new"/* "$new"/usr/*; do
    case "${d#"$new"/}" in
    lib | usr | usr/lib | usr/include | usr/share) ;;
    *) rm -rf "$d" ;;
    esac
done
find "$new/usr/share" -mindepth 1 -maxdepth 1 ! -name pkgconfig -exec rm -rf {} +
if [ ! -e "$new/usr/lib/$multiarch/$loader" ]; then
    echo "setup-cross: the $arch libraries have no loader $multiarch/$loader" >&2
    exit 1
fi
if [ "$arch" = s390x ]; then
    # The host's compiled locales are little-endian, which a big-endian C library rejects.
    mkdir -p "$new/usr/lib/locale"
    localedef --big-endian -c -i C -f UTF-8 "$new/usr/lib/locale/C.utf8" 2> "$state/localedef.log" || {
        cat "$state/localedef.log" >&2
        exit 1
    }
fi
rm -rf "$sysroot"
mv "$new" "$sysroot"
runs_programs
echo "$want" > "$stamp"
