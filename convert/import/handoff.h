#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vexa::importing {

// Hands values from one thread to another, in order. The producer closes it when it has given
// everything; the consumer still takes what is left. Either side abandons it when it stops early:
// what is left is dropped and both sides are let go.
//
// It holds no bound of its own: the threads bound what is in flight by passing a fixed number of
// buffers round, each side taking an empty one back from a second handoff before it fills it.
template <typename T>
class Handoff {
public:
    // False when the handoff has been closed or abandoned: nobody takes the value.
    bool give(T value) {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) {
                return false;
            }
            values_.push_back(std::move(value));
        }
        ready_.notify_one();
        return true;
    }

    // Waits for the next value; nothing once the handoff is closed and empty, or abandoned.
    std::optional<T> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !values_.empty(); });
        if (values_.empty()) {
            return std::nullopt;
        }
        T value = std::move(values_.front());
        values_.pop_front();
        return value;
    }

    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    void abandon() {
        std::deque<T> dropped;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(values_);
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> values_;
    bool closed_ = false;
};

// The thread on the other side of a pair of handoffs, one carrying values and one bringing
// spares back: however this side ends, both are abandoned, so that the thread is let go, and it is
// waited for.
template <typename T>
class HandoffThread {
public:
    HandoffThread(Handoff<T>& filled, Handoff<T>& spare) : filled_(filled), spare_(spare) {}
    HandoffThread(const HandoffThread&) = delete;
    HandoffThread& operator=(const HandoffThread&) = delete;
    ~HandoffThread() {
        filled_.abandon();
        spare_.abandon();
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::thread thread;

private:
    Handoff<T>& filled_;
    Handoff<T>& spare_;
};

}  // namespace vexa::importing
