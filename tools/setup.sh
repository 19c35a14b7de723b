#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the demo need and this machine lacks.
# Does nothing when everything is there, so every make target can run it first.
set -eu

packages="g++ cmake ninja-build make pkg-config libicu-dev libxml2-dev libsqlite3-dev libdb5.3-dev
libcrypt-dev libgtest-dev libgmock-dev libbenchmark-dev bubblewrap xz-utils e2fsprogs util-linux
procps coreutils strace clang libclang-rt-14-dev tzdata busybox sqlite3
samba-common-bin cron dnsmasq-base krb5-user libfaketime shellcheck"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq --no-install-recommends $missing
fi

# Readers that the tests hand a written file to, but whose package would set up a service on this machine:
# fetched and unpacked into the checkout's build/readers, never installed.
readers="$(cd "$(dirname "$0")/.." && pwd)/build/readers"
# $1: the package, $2: a file of it that shows it is there.
fetch_reader() {
    [ -e "$readers/$1/$2" ] && return 0
    echo "setup: fetching $1 into $readers/$1"
    work="$readers/$1.fetch"
    rm -rf "$work" "${readers:?}/$1"
    mkdir -p "$work"
    # A machine whose package lists were never fetched (or were cleared) knows no package to download.
    if ! (cd "$work" && apt-get -qq -o APT::Sandbox::User="$(id -un)" download "$1" 2>/dev/null); then
        $sudo apt-get update -qq
        (cd "$work" && apt-get -qq -o APT::Sandbox::User="$(id -un)" download "$1")
    fi
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$work/root"
    done
    mv "$work/root" "$readers/$1"
    rm -rf "$work"
}
# The NFS server's export tool reads the exports file.
fetch_reader nfs-kernel-server usr/sbin/exportfs
