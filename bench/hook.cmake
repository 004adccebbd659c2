# Adds the benchmark to a build of the whole tree without touching the top-level list:
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_PROJECT_Vexa_INCLUDE=$PWD/bench/hook.cmake
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/bench)
