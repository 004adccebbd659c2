#include "platform/archive/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <string>
#include <vector>

#include "platform/archive/archive_error.h"

namespace vexa::archive {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t chunkSize = 256 * 1024;
constexpr std::size_t windowSize = 32 * 1024;
constexpr auto progressInterval = std::chrono::milliseconds(50);

struct CompressedChunk {
    Bytes data;
    uLong crc = 0;
    std::size_t inputSize = 0;
};

// A chunk that is not the last ends with a sync flush, which byte-aligns the output without
// ending the stream, so that the next chunk's output can follow it directly.
CompressedChunk compressChunk(const Bytes& input, const Bytes& dictionary, bool last,
                              const std::string& sourceName) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw ArchiveError("Cannot compress " + sourceName + ": out of memory");
    }
    CompressedChunk result;
    result.inputSize = input.size();
    result.crc = crc32(0L, input.data(), static_cast<uInt>(input.size()));
    if (!dictionary.empty()) {
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    result.data.resize(deflateBound(&stream, input.size()) + 64);
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = result.data.data();
    stream.avail_out = static_cast<uInt>(result.data.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0;
    result.data.resize(stream.total_out);
    deflateEnd(&stream);
    if (!complete) {
        throw ArchiveError("Cannot compress " + sourceName + ": deflate error " +
                           std::to_string(status));
    }
    return result;
}

Bytes readChunk(std::FILE* source, const std::filesystem::path& sourcePath) {
    Bytes chunk(chunkSize);
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), source);
    if (got < chunk.size() && std::ferror(source)) {
        throwUnreadable(sourcePath, errno);
    }
    chunk.resize(got);
    return chunk;
}

class ChunkPipeline {
public:
    ChunkPipeline(std::FILE* out, const std::filesystem::path& outPath, unsigned workers,
                  const ByteProgress& progress)
        : out_(out), outPath_(outPath), capacity_(2 * std::max(workers, 1u)), progress_(progress) {}

    // False when the progress asked to stop.
    bool submit(std::future<CompressedChunk> chunk) {
        pending_.push_back(std::move(chunk));
        while (pending_.size() >= capacity_) {
            if (!writeOldest()) {
                return false;
            }
        }
        return true;
    }

    bool finish() {
        while (!pending_.empty()) {
            if (!writeOldest()) {
                return false;
            }
        }
        return true;
    }

    const DeflatedFile& result() const { return result_; }

private:
    bool writeOldest() {
        std::future<CompressedChunk>& oldest = pending_.front();
        while (oldest.wait_for(progressInterval) != std::future_status::ready) {
            if (!progress_(result_.size)) {
                return false;
            }
        }
        const CompressedChunk chunk = oldest.get();
        pending_.pop_front();
        if (std::fwrite(chunk.data.data(), 1, chunk.data.size(), out_) != chunk.data.size()) {
            throwSystemError("Cannot write", outPath_, errno);
        }
        result_.crc = static_cast<std::uint32_t>(
            crc32_combine(result_.crc, chunk.crc, static_cast<z_off_t>(chunk.inputSize)));
        result_.size += chunk.inputSize;
        result_.compressedSize += chunk.data.size();
        return progress_(result_.size);
    }

    std::FILE* out_;
    const std::filesystem::path& outPath_;
    std::size_t capacity_;
    const ByteProgress& progress_;
    // Futures of std::async wait for their thread when dropped, so a stop or an error never
    // leaves a worker behind.
    std::deque<std::future<CompressedChunk>> pending_;
    DeflatedFile result_;
};

}  // namespace

std::optional<DeflatedFile> deflateFile(std::FILE* source, const std::filesystem::path& sourcePath,
                                        std::FILE* out, const std::filesystem::path& outPath,
                                        unsigned workers, const ByteProgress& progress) {
    const std::string sourceName = sourcePath.string();
    ChunkPipeline pipeline(out, outPath, workers, progress);
    Bytes current = readChunk(source, sourcePath);
    Bytes dictionary;
    for (bool last = false; !last;) {
        Bytes next = current.size() == chunkSize ? readChunk(source, sourcePath) : Bytes();
        last = next.empty();
        Bytes nextDictionary(
            current.end() - static_cast<std::ptrdiff_t>(std::min(current.size(), windowSize)),
            current.end());
        auto chunk = std::async(std::launch::async, compressChunk, std::move(current),
                                std::move(dictionary), last, sourceName);
        if (!pipeline.submit(std::move(chunk))) {
            return std::nullopt;
        }
        current = std::move(next);
        dictionary = std::move(nextDictionary);
    }
    if (!pipeline.finish()) {
        return std::nullopt;
    }
    return pipeline.result();
}

}  // namespace vexa::archive
