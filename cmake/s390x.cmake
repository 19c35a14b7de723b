# A big-endian build: 64-bit s390x, whose programs run under qemu-user (tools/setup-cross.sh s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZUVO_CROSS_TOOLS s390x-linux-gnu)
set(ZUVO_CROSS_MULTIARCH s390x-linux-gnu)
set(ZUVO_CROSS_LOADER ld64.so.1)
set(ZUVO_CROSS_QEMU ON)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
