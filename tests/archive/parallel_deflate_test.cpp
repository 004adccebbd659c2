#include "platform/archive/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "tests/support/param_name.h"
#include "tests/support/table_files.h"
#include "tests/support/temp_folder.h"

namespace vexa::archive {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string inflateRaw(const std::string& compressed) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::string out;
    std::string buffer(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    EXPECT_EQ(status, Z_STREAM_END) << "the stream does not end where the data ends";
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
    return out;
}

std::size_t singleStreamSize(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    return size;
}

struct DeflateCase {
    const char* name;
    std::size_t size;
    unsigned workers;
};

class ParallelDeflate : public testing::TestWithParam<DeflateCase> {};

TEST_P(ParallelDeflate, GivesOneValidStreamNoLargerThanASingleThreadedOne) {
    const DeflateCase& c = GetParam();
    test::TempFolder folder;
    const std::string data = test::tableLikeBytes(c.size, 7);
    test::writeBytes(folder / "in", data);
    File in(std::fopen((folder / "in").c_str(), "rb"));
    File out(std::fopen((folder / "out").c_str(), "wb"));
    std::uint64_t lastReported = 0;
    const auto result = deflateFile(in.get(), folder / "in", out.get(), folder / "out", c.workers,
                                    [&](std::uint64_t done) {
                                        EXPECT_GE(done, lastReported);
                                        lastReported = done;
                                        return true;
                                    });
    out.reset();
    ASSERT_TRUE(result);
    const std::string compressed = test::readBytes(folder / "out");
    EXPECT_EQ(result->size, data.size());
    EXPECT_EQ(result->compressedSize, compressed.size());
    EXPECT_EQ(result->crc, crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                 static_cast<uInt>(data.size())));
    EXPECT_EQ(lastReported, data.size());
    EXPECT_TRUE(inflateRaw(compressed) == data) << "content differs after inflating";
    // zlib's own header and trailer are 6 bytes that a raw stream leaves out.
    EXPECT_LE(static_cast<double>(compressed.size()),
              1.005 * static_cast<double>(singleStreamSize(data)) + 16);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelDeflate,
                         testing::Values(DeflateCase{"empty", 0, 2}, DeflateCase{"one byte", 1, 2},
                                         DeflateCase{"below one chunk", 100000, 2},
                                         DeflateCase{"exactly two chunks", 512 * 1024, 2},
                                         DeflateCase{"many chunks two workers", 3000000, 2},
                                         DeflateCase{"many chunks one worker", 3000000, 1},
                                         DeflateCase{"many chunks four workers", 3000001, 4}),
                         test::CaseName());

TEST(ParallelDeflateStop, EndsWithoutResultWhenProgressSaysStop) {
    test::TempFolder folder;
    test::writeBytes(folder / "in", test::tableLikeBytes(3000000, 3));
    File in(std::fopen((folder / "in").c_str(), "rb"));
    File out(std::fopen((folder / "out").c_str(), "wb"));
    int calls = 0;
    const auto result = deflateFile(in.get(), folder / "in", out.get(), folder / "out", 2,
                                    [&](std::uint64_t) { return ++calls < 2; });
    EXPECT_FALSE(result);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vexa::archive
