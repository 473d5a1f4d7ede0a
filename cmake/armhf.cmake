# 32-bit ARM with hardware floating point (armhf), with the 64-bit file offsets and times
# Debian builds that port with.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CATALOGUE_CROSS_TRIPLET arm-linux-gnueabihf)
set(CATALOGUE_CROSS_EMULATOR qemu-arm-static)
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
