// A progress line for long batches on standard error: rows done of all,
// the rate and the time left, redrawn in place at most four times a
// second from the first second on, and only where standard error is a
// terminal (a pipe or a file gets nothing).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quarrix::cli {

class progress_meter {
public:
    // TOTAL rows (0: not known ahead, as a pipe's).
    progress_meter(std::size_t total, bool enabled);

    // DONE rows so far, from any thread: one clock reading when no line is
    // due; of the threads that find one due, one draws it.
    void update(std::size_t done);

    // Ends a drawn line with the ROWS done and the time taken.
    void finish(std::size_t rows);

private:
    using clock = std::chrono::steady_clock;
    std::size_t total_;
    bool enabled_;
    clock::time_point start_;
    std::atomic<std::int64_t> next_due_;  // nanoseconds since start
    std::atomic<bool> drawn_{false};
};

// Clears a progress line that is on the terminal, if any, so that a
// message starts on a line of its own (the next update draws it again).
void clear_progress_line();

}  // namespace quarrix::cli
