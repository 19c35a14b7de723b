#!/bin/sh
# Run first by `make test`, in a second or two: every path that the Makefile and the scripts hand on must stay
# one word, for a checkout may lie in a folder whose name holds a blank. shellcheck reads the scripts. The
# Makefile's cross rule runs from a copy of the Makefile in such a folder, where the scripts and programs it
# calls are stand-ins that record the words they were given.
set -eu

src="$(cd "$(dirname "$0")/.." && pwd)"
cd "$src"
shellcheck -x tools/*.sh .ci/run

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dir="$work/a checkout"
mkdir -p "$dir/tools" "$dir/build/32" "$dir/build/be" "$work/bin"
cp Makefile "$dir/"
log="$work/calls"
: >"$log"
# Each call as one line: the program's name, then every word it got in brackets.
cat >"$work/record" <<EOF
#!/bin/sh
{ printf '%s' "\${0##*/}"; printf ' [%s]' "\$@"; echo; } >>'$log'
EOF
chmod 755 "$work/record"
printf '#!/bin/sh\n' >"$dir/tools/setup.sh"
chmod 755 "$dir/tools/setup.sh"
ln -s "$work/record" "$dir/tools/setup-cross.sh"
ln -s "$work/record" "$work/bin/cmake"
ln -s "$work/record" "$work/bin/ctest"

PATH="$work/bin:$PATH" make -s -C "$dir" test-32 LABEL=format JOBS=1 >/dev/null
PATH="$work/bin:$PATH" make -s -C "$dir" test-be JOBS=1 >/dev/null
cat >"$work/expected" <<EOF
setup-cross.sh [i386] [$dir/build/32/sysroot]
cmake [-S] [.] [-B] [build/32] [-G] [Ninja] [-DCMAKE_BUILD_TYPE=Debug] [-DCMAKE_C_FLAGS_DEBUG=-O0] [-DCMAKE_CXX_FLAGS_DEBUG=-O0] [-DCMAKE_TOOLCHAIN_FILE=$dir/cmake/i386.cmake] [-DZUVO_SYSROOT=$dir/build/32/sysroot]
cmake [--build] [build/32] [-j] [1] [--target] [format_tests]
ctest [--output-on-failure] [--no-tests=error] [-j] [1] [-L] [^format$]
setup-cross.sh [s390x] [$dir/build/be/sysroot]
cmake [-S] [.] [-B] [build/be] [-G] [Ninja] [-DCMAKE_BUILD_TYPE=Debug] [-DCMAKE_C_FLAGS_DEBUG=-O0] [-DCMAKE_CXX_FLAGS_DEBUG=-O0] [-DCMAKE_TOOLCHAIN_FILE=$dir/cmake/s390x.cmake] [-DZUVO_SYSROOT=$dir/build/be/sysroot]
cmake [--build] [build/be] [-j] [1]
ctest [--output-on-failure] [--no-tests=error] [-j] [1]
EOF
if ! diff -u "$work/expected" "$log" >&2; then
    echo "check-paths: the Makefile's cross rule splits a path of a checkout whose folder name holds a blank" >&2
    exit 1
fi
