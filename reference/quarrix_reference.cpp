// The C interface of the reference (quarrix_reference.h), for hosts in any
// language: Python through ctypes, C and C++ programs.
#include "quarrix/quarrix_reference.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "reference/reference.hpp"

#if defined(_WIN32)
#define QUARRIX_REFERENCE_EXPORT __declspec(dllexport)
#else
// Default visibility keeps the two entry points exported even when the build hides symbols by
// default.
#define QUARRIX_REFERENCE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Text longer than the array is cut to size - 1 characters and still ends in a null, so size must
// be the full size of target.
void copy_text(char* target, std::size_t size, const std::string& text) {
    std::snprintf(target, size, "%s", text.c_str());
}

int assess_into(const quarrix::reference::call& call, double res, quarrix_accuracy* out) {
    // Zeroing comes first so that when assess throws, the numbers and flags read 0 and the texts
    // are empty, except why, which gets the message.
    std::memset(out, 0, sizeof *out);
    try {
        const quarrix::reference::accuracy a = quarrix::reference::assess(call, res);
        out->res = res;
        out->mathematics = a.mathematics_binary64;
        copy_text(out->mathematics_text, sizeof out->mathematics_text, a.mathematics_40);
        copy_text(out->steps_text, sizeof out->steps_text, a.steps);
        out->total_digits = a.total_digits;
        out->approximation_digits = a.approximation_digits;
        out->rounding_digits = a.rounding_digits;
        out->worst_bessel_error = a.worst_bessel_error;
        out->meaningful = a.meaningful ? 1 : 0;
        // assess fills rounding_digits either way, so a host must check this flag before using
        // them; at 0, branch names the switch that Z crossed.
        out->rounding_measured = a.rounding_measured ? 1 : 0;
        copy_text(out->why, sizeof out->why, a.why);
        copy_text(out->branch, sizeof out->branch, a.branch);
        return 0;
    } catch (const std::exception& error) {
        copy_text(out->why, sizeof out->why, std::string("the reference failed: ") + error.what());
        return -1;
    }
}

// The call as the reference takes it.
quarrix::reference::call call_of(bool convolution, int32_t n, const double* a, const double* b, const double* c,
                                 double w, double x, int32_t m, int32_t k1, int32_t k2) {
    quarrix::reference::call call;
    call.convolution = convolution;
    call.N = n;
    // Only the pointers are kept, so the host's arrays must stay alive until assess returns.
    call.A = a;
    call.B = b;
    call.C = c;
    call.W = w;
    call.X = x;
    call.M = m;
    call.K1 = k1;
    call.K2 = k2;
    return call;
}

}  // namespace

extern "C" QUARRIX_REFERENCE_EXPORT int quarrix_reference_dll_rout12(int32_t n, const double* a, const double* b,
                                                                      const double* c, double x, double res,
                                                                      quarrix_accuracy* out) {
    // With convolution false, assess reads neither W, M, K1 nor K2, so the last four values only
    // fill the fields.
    return assess_into(call_of(false, n, a, b, c, 1.0, x, 0, 1, 2), res, out);
}

// For m >= 0 the arrays must hold max(n, k1, k2) components: n = 3, k1 = 5, k2 = 2 reads a[0] to
// a[4]. k1 and k2 count from 1, and m may not exceed max_order, which sizes the Bessel array for
// orders 0 to 2m + 1.
extern "C" QUARRIX_REFERENCE_EXPORT int quarrix_reference_dll_rout(int32_t n, const double* a, const double* b,
                                                                    const double* c, double w, double x, int32_t m,
                                                                    int32_t k1, int32_t k2, double res,
                                                                    quarrix_accuracy* out) {
    return assess_into(call_of(true, n, a, b, c, w, x, m, k1, k2), res, out);
}
