// libFuzzer entry: clang++ -fsanitize=fuzzer (see tests/CMakeLists.txt, label "fuzz").

#include <cstddef>
#include <cstdint>

#include "tests/tables/reader_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexa::tables::exerciseReader(data, size);
    return 0;
}
