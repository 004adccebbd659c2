#include "platform/tables/file_view.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

// A mapped view the bus-error handler knows. A file shortened under a mapping raises SIGBUS on
// the next read past its new end; the handler puts a page of zeros where the fault was, marks the
// view as cut short and lets the read finish, and the reader then throws.
struct Region {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> protection{PROT_READ};  // of the page of zeros, so that a write finishes too
    std::atomic<bool> cutShort{false};
};

constexpr int regionCount = 256;
Region regions[regionCount];
std::mutex slotsInUse;
std::uintptr_t pageSize = 4096;
struct sigaction previousHandler {};

void forwardBusError(int signal, siginfo_t* info, void* context) {
    if ((previousHandler.sa_flags & SA_SIGINFO) != 0) {
        previousHandler.sa_sigaction(signal, info, context);
    } else if (previousHandler.sa_handler != SIG_DFL && previousHandler.sa_handler != SIG_IGN) {
        previousHandler.sa_handler(signal);
    } else {
        // The faulting read runs again on return and ends the process as it would have.
        sigaction(SIGBUS, &previousHandler, nullptr);
    }
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Region& r : regions) {
        if (address >= r.start.load() && address < r.end.load()) {
            const int interruptedErrno = errno;
            void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
            const bool replaced =
                mmap(page, pageSize, r.protection.load(), MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                     -1, 0) != MAP_FAILED;
            errno = interruptedErrno;
            if (replaced) {
                r.cutShort.store(true);
                return;
            }
            break;
        }
    }
    forwardBusError(signal, info, context);
}

void installBusErrorHandler() {
    pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousHandler);
}

int claimRegion(const std::uint8_t* start, std::uint64_t length, int protection) {
    static std::once_flag installed;
    std::call_once(installed, installBusErrorHandler);
    const std::lock_guard<std::mutex> lock(slotsInUse);
    for (int slot = 0; slot < regionCount; ++slot) {
        Region& r = regions[slot];
        if (r.end.load() == 0) {
            r.cutShort.store(false);
            r.protection.store(protection);
            r.start.store(reinterpret_cast<std::uintptr_t>(start));
            r.end.store(reinterpret_cast<std::uintptr_t>(start) + length);
            return slot;
        }
    }
    return -1;
}

void releaseRegion(int slot) {
    const std::lock_guard<std::mutex> lock(slotsInUse);
    regions[slot].start.store(0);
    regions[slot].end.store(0);
}

}  // namespace

FileView::FileView(const TableFile& file, std::uint64_t reach) : FileView(file, nullptr, reach) {}

FileView::FileView(TableFile& file, std::uint64_t reach)
    : FileView(file, file.writable() ? &file : nullptr, reach) {}

FileView::FileView(const TableFile& file, TableFile* writableFile, std::uint64_t reach)
    : file_(file), writableFile_(writableFile), reach_(reach) {
    const int protection = writableFile_ != nullptr ? PROT_READ | PROT_WRITE : PROT_READ;
    void* mapped = mmap(nullptr, reach, protection, MAP_SHARED, file.descriptor(), 0);
    if (mapped == MAP_FAILED) {
        return;
    }
    start_ = static_cast<std::uint8_t*>(mapped);
    slot_ = claimRegion(start_, reach, protection);
    if (slot_ < 0) {
        munmap(mapped, reach);
        start_ = nullptr;
    }
}

FileView::~FileView() {
    if (start_ != nullptr) {
        releaseRegion(slot_);
        munmap(start_, reach_);
    }
}

void FileView::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    const std::uint8_t* source = mapped(offset, bytes.size());
    if (source == nullptr) {
        file_.readAt(offset, bytes);
        return;
    }
    std::memcpy(bytes.data(), source, bytes.size());
    checkIntact();
}

void FileView::overwriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (writableFile_ == nullptr) {
        fail(file_.name(), "is open for reading only");
    }
    if (start_ == nullptr || offset > reach_ || bytes.size() > reach_ - offset) {
        writableFile_->writeAt(offset, bytes);
        return;
    }
    std::memcpy(start_ + offset, bytes.data(), bytes.size());
    checkIntact();
}

const std::uint8_t* FileView::mapped(std::uint64_t offset, std::size_t size) const {
    if (start_ == nullptr || offset > reach_ || size > reach_ - offset) {
        return nullptr;
    }
    return start_ + offset;
}

void FileView::checkIntact() const {
    // The handler runs inside the caller's reads and writes; the mark it leaves must be read
    // after them.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (start_ != nullptr && regions[slot_].cutShort.load()) {
        fail(file_.name(), "was shortened by another program while it was open");
    }
}

}  // namespace vexa::tables
