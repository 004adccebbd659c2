// libFuzzer entry: clang++ -fsanitize=fuzzer (see tests/CMakeLists.txt, label "fuzz").

#include <cstddef>
#include <cstdint>

#include "tests/tables/paradox_reader_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexa::tables::exerciseParadoxReader(data, size);
    return 0;
}
