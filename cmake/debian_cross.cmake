# What both cross toolchains share: Debian's cross compiler for CATALOGUE_CROSS_TRIPLET, its
# headers and libraries under /usr/<triplet>, and its programs run under qemu's user-mode
# emulator CATALOGUE_CROSS_EMULATOR, which finds the port's libraries there (QEMU_LD_PREFIX
# does the same for programs the tests start).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CATALOGUE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CATALOGUE_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CATALOGUE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CATALOGUE_CROSS_EMULATOR} -L /usr/${CATALOGUE_CROSS_TRIPLET})
