#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

namespace vexa::test {

// Sends standard error into a file for as long as the object lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        std::FILE* file = std::fopen(path().c_str(), "wb");
        ::dup2(::fileno(file), 2);
        std::fclose(file);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const {
        std::fflush(stderr);
        return readBytes(path());
    }

private:
    std::filesystem::path path() const { return folder_ / "stderr.txt"; }
    TempFolder folder_;
    int saved_ = -1;
};

}  // namespace vexa::test
