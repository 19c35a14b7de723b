# The project's commands; CMake and Ninja do the building.
#   make test    installs what is missing, builds with the sanitizers, runs every test in a sandbox appliance
#   make demo    installs what is missing, builds, runs a whole update in a sandbox appliance
#   make bench   installs what is missing, builds optimised, runs the benchmarks
#   make fuzz    installs what is missing, runs every kill sweep at every point, then each fuzz target for
#                FUZZ_SECONDS seconds (a clang build)
#   make test-be installs what is missing, builds for a big-endian machine (s390x), runs the tests under qemu-user
#   make test-32 installs what is missing, builds for a 32-bit machine (i386), runs the tests
#                (both without the sanitizers; LABEL=format builds and runs only the tests of that label)
# WERROR=ON makes every compiler warning an error (CI sets it).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
LABEL ?=
WERROR ?= OFF

.PHONY: all setup build test demo bench fuzz clean test-be test-32

all: build

setup:
	@./tools/setup.sh

build: setup
	cmake -S . -B build/release -G Ninja -DZUVO_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS)

test: setup
	./tools/check-paths.sh
	cmake -S . -B build/test -G Ninja -DZUVO_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug -DZUVO_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure --no-tests=error -j $(JOBS)

# MODE=junior runs the raw-flash form of the update (the default is the USB boot disk). Only the programs the
# demo runs are built: the test programs would take longer than the rest of the release tree.
demo: setup
	cmake -S . -B build/release -G Ninja -DZUVO_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS) --target demo_programs
	./tools/demo.sh build/release '$(MODE)'

bench: setup
	cmake -S . -B build/bench -G Ninja -DZUVO_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Release \
		-DZUVO_BENCH=ON -DZUVO_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	./tools/bench.sh build/bench

fuzz: setup
	cmake -S . -B build/test -G Ninja -DZUVO_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug -DZUVO_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	./tools/kill-sweep.sh build/test $(JOBS)
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZUVO_WERROR=$(WERROR) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVO_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz_programs
	./tools/fuzz.sh build/fuzz $(FUZZ_SECONDS)

# $(1): the architecture, $(2): the build folder, with the target's libraries in its sysroot. Every path is
# quoted: the checkout may lie in a folder whose name holds a blank (tools/check-paths.sh runs these commands
# from one).
# The cross builds carry no debug information: they only run the tests (under qemu-user, where a debugger is
# seldom at hand), and without it their objects compile in two thirds of the time.
define cross_test
	./tools/setup-cross.sh '$(1)' '$(CURDIR)/$(2)/sysroot'
	cmake -S . -B '$(2)' -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
		-DCMAKE_TOOLCHAIN_FILE='$(CURDIR)/cmake/$(1).cmake' -DZUVO_SYSROOT='$(CURDIR)/$(2)/sysroot'
	cmake --build '$(2)' -j $(JOBS) $(if $(LABEL),--target '$(LABEL)_tests')
	cd '$(2)' && ctest --output-on-failure --no-tests=error -j $(JOBS) $(if $(LABEL),-L '^$(LABEL)$$')
endef

test-be: setup
	$(call cross_test,s390x,build/be)

test-32: setup
	$(call cross_test,i386,build/32)

clean:
	rm -rf build
