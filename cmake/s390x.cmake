# 64-bit IBM Z (s390x), a big-endian machine.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CATALOGUE_CROSS_TRIPLET s390x-linux-gnu)
set(CATALOGUE_CROSS_EMULATOR qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
