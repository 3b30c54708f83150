/*
 * Draws a progress line on standard error and redraws it in place with a carriage return. Threads
 * may report through update at the same time; an atomic due time picks the one that prints. finish
 * replaces the line with a summary, and clear_progress_line wipes it so that other text can be
 * printed.
 */
#include "progress.hpp"

#include <cstdio>

namespace quarrix::cli {

namespace {

// Whether a progress line stands on the terminal now (no line end after it).
std::atomic<bool> line_on_screen{false};

constexpr std::int64_t first_line_after = 1'000'000'000;  // ns: short runs stay silent
constexpr std::int64_t line_interval = 250'000'000;

// A time in words: "42 s", "3 min 5 s", "2 h 14 min".
void print_duration(double seconds) {
    // Rounds to the nearest second before choosing the form, so 59.6 prints as "1 min 0 s".
    const auto s = static_cast<long long>(seconds + 0.5);
    if (s < 60) {
        std::fprintf(stderr, "%lld s", s);
    } else if (s < 3600) {
        std::fprintf(stderr, "%lld min %lld s", s / 60, s % 60);
    } else {
        std::fprintf(stderr, "%lld h %lld min", s / 3600, (s % 3600) / 60);
    }
}

}  // namespace

progress_meter::progress_meter(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(clock::now()), next_due_(first_line_after) {}

void progress_meter::update(std::size_t done) {
    if (!enabled_) {
        return;
    }
    const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start_).count();
    std::int64_t due = next_due_.load(std::memory_order_relaxed);
    // Of several threads that find the line due, only the one whose exchange succeeds prints; the
    // others return at once. Elapsed time is at least one second past this point, so the rate
    // never divides by zero.
    if (elapsed < due || !next_due_.compare_exchange_strong(due, elapsed + line_interval)) {
        return;
    }
    const double seconds = static_cast<double>(elapsed) * 1e-9;
    const double rate = static_cast<double>(done) / seconds;
    if (total_ == 0) {  // a length not known ahead (a pipe)
        std::fprintf(stderr, "\rquarrix-eval: %zu rows, %.0f rows/s   ", done, rate);
    } else {
        std::fprintf(stderr, "\rquarrix-eval: %zu of %zu rows (%.1f %%), %.0f rows/s, ", done, total_,
                     100.0 * static_cast<double>(done) / static_cast<double>(total_), rate);
        if (rate > 0.0) {
            // 1000 of 4000 rows after 2 s is 500 rows/s, which leaves 6 s. The unsigned difference
            // needs done to be at most total_.
            print_duration(static_cast<double>(total_ - done) / rate);
            std::fprintf(stderr, " left   ");
        } else {
            std::fprintf(stderr, "time left unknown   ");
        }
    }
    std::fflush(stderr);
    drawn_.store(true);
    line_on_screen.store(true);
}

void progress_meter::finish(std::size_t rows) {
    // A run that never drew a line gets no summary either.
    if (!drawn_.load()) {
        return;
    }
    const double seconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start_).count()) * 1e-9;
    std::fprintf(stderr, "\rquarrix-eval: %zu rows in ", rows);
    print_duration(seconds);
    // The blanks cover what remains of a longer progress line.
    std::fprintf(stderr, "%40s\n", "");
    std::fflush(stderr);
    line_on_screen.store(false);
}

void clear_progress_line() {
    // The exchange lets one caller wipe the line, and makes repeated calls do nothing.
    if (line_on_screen.exchange(false)) {
        std::fprintf(stderr, "\r%100s\r", "");
        std::fflush(stderr);
    }
}

}  // namespace quarrix::cli
