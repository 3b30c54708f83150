#include "quarrix/core/index_error.hpp"

#include <cstdio>

namespace quarrix {

namespace {

// Appends TEXT at OUT and returns the end.
char* append_text(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

// Appends the decimal digits of VALUE, with a minus sign when negative.
// The magnitude is taken in 64 bits, so that INT32_MIN has one.
char* append_decimal(char* out, std::int32_t value) {
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        *out++ = '-';
        magnitude = -magnitude;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

}  // namespace

// The line is composed on the stack and written with one call, so that
// lines of concurrent calls do not interleave inside a line.  No printf:
// the Windows runtime's formatted output needs start-up code that the DLLs
// do without.
void REPORT_INDEX_ERROR(const char* routine, const char* name, std::int32_t value, const char* allowed) {
    char line[256];
    char* end = line;
    const char* const parts_before_value[] = {routine, ": index error: ", name, " = "};
    for (const char* part : parts_before_value) {
        end = append_text(end, part);
    }
    end = append_decimal(end, value);
    end = append_text(end, ", allowed ");
    end = append_text(end, allowed);
    end = append_text(end, "; RES not written\n");
    *end = '\0';
    std::fputs(line, stderr);
    std::fflush(stderr);
}

}  // namespace quarrix
