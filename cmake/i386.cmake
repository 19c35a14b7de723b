# A 32-bit build: i386, whose programs run natively on an x86-64 kernel (tools/setup-cross.sh i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZUVO_CROSS_TOOLS i686-linux-gnu)
set(ZUVO_CROSS_MULTIARCH i386-linux-gnu)
set(ZUVO_CROSS_LOADER ld-linux.so.2)
set(ZUVO_CROSS_QEMU OFF)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
