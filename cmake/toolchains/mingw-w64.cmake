# Cross-compiling for Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64, g++-mingw-w64-i686).
# Included by the two toolchain files beside it, which set MIREFOLD_MINGW_TRIPLET first.
# The programs are linked statically, C++ and GCC run-time libraries included, so that each
# .exe runs alone, without DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_CXX_COMPILER ${MIREFOLD_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${MIREFOLD_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MIREFOLD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Windows builds are run under Wine here (tests/CMakeLists.txt, tools/test.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
