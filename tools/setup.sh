#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the demo need and this machine lacks.
# Does nothing when everything is there, so every make target can run it first.
set -eu

packages="g++ cmake ninja-build make pkg-config libicu-dev libxml2-dev libsqlite3-dev libdb5.3-dev
libcrypt-dev libgtest-dev libgmock-dev libbenchmark-dev bubblewrap xz-utils e2fsprogs util-linux
procps coreutils strace clang libclang-rt-14-dev tzdata busybox sqlite3
samba-common-bin cron dnsmasq-base krb5-user libfaketime shellcheck"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "setup: installing$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
