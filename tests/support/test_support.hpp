// Helpers shared by the tests: bit patterns, ulp distances, capture of a
// standard stream, and loading a library as a host does.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include "quarrix/quarrix_loader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace quarrix::test {

inline std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

inline std::string hex(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016llx)", x, static_cast<unsigned long long>(bits_of(x)));
    return text;
}

// Distance in units in the last place between two finite binary64 values of
// any signs, counted along the ordered line of binary64 values.
inline std::int64_t ulp_distance(double a, double b) {
    auto ordered = [](double x) {
        const auto u = static_cast<std::int64_t>(bits_of(x));
        return u < 0 ? std::numeric_limits<std::int64_t>::min() - u : u;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

inline double relative_error(long double value, long double reference) {
    return static_cast<double>(std::fabs((value - reference) / reference));
}

// Runs body with file descriptor fd (1 or 2) redirected to a temporary file
// and returns what was written there.
inline std::string capture_fd(int fd, const std::function<void()>& body) {
    std::fflush(nullptr);
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    const int saved = dup(fd);
    dup2(fileno(sink), fd);
    body();
    std::fflush(nullptr);
    dup2(saved, fd);
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(sink);
    return text;
}

inline std::string capture_stdout(const std::function<void()>& body) { return capture_fd(1, body); }
inline std::string capture_stderr(const std::function<void()>& body) { return capture_fd(2, body); }

// The exported routines as a host calls them on Linux.
using DllRout12Fn = void(const int32_t*, const double*, const double*, const double*, const double*, const void*,
                         double*);
using DllRoutFn = void(const int32_t*, const double*, const double*, const double*, const double*, const double*,
                       const int32_t*, const int32_t*, const int32_t*, double*);

// A shared library opened by file name, with routines looked up by name,
// as a host program does it (the public loader header).
class Library {
public:
    explicit Library(const char* path) : handle_(quarrix_open_library(path)) {
        if (handle_ == nullptr) {
            char reason[512];
            throw std::runtime_error(std::string("cannot load ") + path + ": " +
                                     quarrix_loader_error(reason, sizeof reason));
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { dlclose(handle_); }

    template <class Fn>
    Fn* routine(const char* name) const {
        void (*address)(void) = quarrix_find_routine(handle_, name);
        if (address == nullptr) {
            throw std::runtime_error(std::string("no routine ") + name);
        }
        return reinterpret_cast<Fn*>(address);
    }

private:
    void* handle_;
};

}  // namespace quarrix::test
