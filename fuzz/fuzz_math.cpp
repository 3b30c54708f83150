// libFuzzer target of Quarrix_math's C interface, on the inputs of the
// DLL_ROUT target.  The contract:
//   - the status is the libraries' index rule, and a refused call writes
//     nothing;
//   - a bound is never NaN or negative, a NaN value has an infinite bound,
//     and every entry point gives the same bits;
//   - calls whose mathematics is the same give intervals value (1 +- bound)
//     that overlap: K1 and K2 swapped (the convolution is symmetric), every
//     B negated (only B^2 and the product of the two signs enter), and
//     (B, X) -> (2B, X/4) where that is exact (only B^2 X enters);
//   - DLL_ROUT12 alike over the same components, reversed as well;
//   - the gradient entry points: the same status, nothing written when
//     refused, the value's bits, and every derivative's bound never NaN or
//     negative, a NaN derivative with an infinite bound;
//   - the certificate near a rounding boundary: the mathematics is linear
//     in W, so from its 256-bit value K at W = 1 a W is built (by continued
//     fractions) that puts W K about 2^-53 units from a midpoint or from a
//     binary64; a certified value there must be W K rounded to nearest by
//     Boost's own conversion.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.hpp"
#include "math/evaluate.hpp"
#include "math/wide.hpp"
#include "quarrix/quarrix_index_rule.h"
#include "quarrix/quarrix_math.h"

namespace {

using quarrix::fuzz::Call;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_result(double value, double bound) {
    if (std::isnan(bound) || bound < 0.0 || (std::isnan(value) && bound != INFINITY)) {
        std::abort();  // a bound that promises nothing or less than nothing
    }
}

// Two results of the same mathematics: their intervals share a point.
void check_overlap(const quarrix_math_certified_result& a, const quarrix_math_certified_result& b) {
    if (!std::isfinite(a.bound) || !std::isfinite(b.bound) || !(a.bound < 1.0) || !(b.bound < 1.0)) {
        return;
    }
    if (a.correctly_rounded && b.correctly_rounded && !same_bits(a.value, b.value)) {
        std::abort();  // two proofs of different correctly rounded values
    }
    const double low_a = a.value - std::fabs(a.value) * a.bound, high_a = a.value + std::fabs(a.value) * a.bound;
    const double low_b = b.value - std::fabs(b.value) * b.bound, high_b = b.value + std::fabs(b.value) * b.bound;
    // Widened by the rounding of these four products and sums.
    const double slack = 4e-16 * (std::fabs(a.value) + std::fabs(b.value));
    if (low_a > high_b + slack || low_b > high_a + slack) {
        std::abort();
    }
}

// The gradient of a call whose value is V (status OK) or that is refused.
struct gradient_arrays {
    quarrix_math_certified_result value;
    quarrix_math_derivative d_a[quarrix::fuzz::components_count], d_b[quarrix::fuzz::components_count],
        d_c[quarrix::fuzz::components_count], d_x, d_w;
};

void check_gradient(const gradient_arrays& g, int n, const quarrix_math_certified_result& value, bool with_w) {
    if (!same_bits(g.value.value, value.value) || !same_bits(g.value.bound, value.bound) ||
        g.value.correctly_rounded != value.correctly_rounded) {
        std::abort();  // the gradient's value is not the value's
    }
    for (int i = 0; i < n; ++i) {
        check_result(g.d_a[i].value, g.d_a[i].bound);
        check_result(g.d_b[i].value, g.d_b[i].bound);
        check_result(g.d_c[i].value, g.d_c[i].bound);
    }
    check_result(g.d_x.value, g.d_x.bound);
    if (with_w) {
        check_result(g.d_w.value, g.d_w.bound);
    }
}

void check_refused_gradient(const gradient_arrays& g) {
    gradient_arrays untouched;
    std::memset(&untouched, 0xa5, sizeof untouched);
    if (std::memcmp(&g, &untouched, sizeof g) != 0) {
        std::abort();  // a refused call wrote its gradient
    }
}

quarrix_math_certified_result certified_rout(const Call& c, const double* B, double X, std::int32_t K1,
                                             std::int32_t K2) {
    quarrix_math_certified_result r{};
    quarrix_math_certify_dll_rout(c.N, c.A.get(), B, c.C.get(), c.W, X, c.M, K1, K2, &r);
    return r;
}

void check_rout(const Call& c) {
    const int problem = quarrix_library_rout_index_problem(c.N, c.M, c.K1, c.K2);
    quarrix_math_result untouched;
    std::memset(&untouched, 0xa5, sizeof untouched);
    quarrix_math_result plain = untouched;
    const int status =
        quarrix_math_evaluate_dll_rout(c.N, c.A.get(), c.B.get(), c.C.get(), c.W, c.X, c.M, c.K1, c.K2, &plain);
    if (status != problem) {
        std::abort();
    }
    if (status != QUARRIX_MATH_OK) {
        if (std::memcmp(&plain, &untouched, sizeof plain) != 0) {
            std::abort();  // a refused call wrote its result
        }
        gradient_arrays g;
        std::memset(&g, 0xa5, sizeof g);
        if (quarrix_math_gradient_dll_rout(c.N, c.A.get(), c.B.get(), c.C.get(), c.W, c.X, c.M, c.K1, c.K2, &g.value,
                                           g.d_a, g.d_b, g.d_c, &g.d_x, &g.d_w) != status) {
            std::abort();
        }
        check_refused_gradient(g);
        return;
    }
    // Large orders with many components are slow to fuzz; the rule and the
    // first evaluation above cover them.
    check_result(plain.value, plain.bound);
    const quarrix_math_certified_result certified = certified_rout(c, c.B.get(), c.X, c.K1, c.K2);
    {
        gradient_arrays g;
        std::memset(&g, 0xa5, sizeof g);
        if (quarrix_math_gradient_dll_rout(c.N, c.A.get(), c.B.get(), c.C.get(), c.W, c.X, c.M, c.K1, c.K2, &g.value,
                                           g.d_a, g.d_b, g.d_c, &g.d_x, &g.d_w) != status) {
            std::abort();
        }
        check_gradient(g, c.N, certified, true);
    }
    double value = 0.0, bound = 0.0;
    quarrix_math_dll_rout(c.N, c.A.get(), c.B.get(), c.C.get(), c.W, c.X, c.M, c.K1, c.K2, &value, &bound);
    if (!same_bits(certified.value, plain.value) || !same_bits(certified.bound, plain.bound) ||
        !same_bits(value, plain.value) || !same_bits(bound, plain.bound) || certified.bits != plain.bits) {
        std::abort();
    }
    if (c.M < 0) {
        return;
    }
    check_overlap(certified, certified_rout(c, c.B.get(), c.X, c.K2, c.K1));
    double negated[quarrix::fuzz::components_count], doubled[quarrix::fuzz::components_count];
    bool exact_doubling = std::isfinite(c.X) && (c.X / 4.0) * 4.0 == c.X && std::fabs(c.X / 4.0) >= 0x1p-1022;
    for (int i = 0; i < quarrix::fuzz::components_count; ++i) {
        negated[i] = -c.B[i];
        doubled[i] = 2.0 * c.B[i];
        exact_doubling = exact_doubling && (i >= c.N && i + 1 != c.K1 && i + 1 != c.K2 ? true
                                                                                     : std::isfinite(doubled[i]));
    }
    check_overlap(certified, certified_rout(c, negated, c.X, c.K1, c.K2));
    if (exact_doubling) {
        check_overlap(certified, certified_rout(c, doubled, c.X / 4.0, c.K1, c.K2));
    }
}

using quarrix::mathematics::wide_real;

// Denominators q in [2^52, 2^53) of the convergents and the nearest
// semiconvergents of GAMMA: those whose q GAMMA lies nearest an integer.
int good_denominators(wide_real gamma, std::uint64_t* out, int room) {
    constexpr std::uint64_t low = std::uint64_t{1} << 52, high = std::uint64_t{1} << 53;
    std::uint64_t k0 = 1, k1 = 0;
    int found = 0;
    for (int step = 0; step < 200 && found < room; ++step) {
        if (gamma > wide_real(0x1p62)) {
            break;  // a partial quotient beyond every denominator left
        }
        const std::uint64_t a = static_cast<std::uint64_t>(floor(gamma));
        for (std::uint64_t t = a; t + 3 >= a && t >= (a + 1) / 2 && t >= 1 && found < room; --t) {
            const unsigned __int128 q = k0 + static_cast<unsigned __int128>(t) * k1;
            if (q >= low && q < high) {
                out[found++] = static_cast<std::uint64_t>(q);
            }
        }
        const unsigned __int128 next = k0 + static_cast<unsigned __int128>(a) * k1;
        if (next >= high) {
            break;
        }
        k0 = k1;
        k1 = static_cast<std::uint64_t>(next);
        const wide_real fraction = gamma - a;
        if (fraction == 0) {
            break;
        }
        gamma = 1 / fraction;
    }
    return found;
}

void check_near_midpoint(const Call& c, std::uint8_t choice) {
    if (c.M < 0 || c.M > 3 || c.N > 4 || quarrix_library_rout_index_problem(c.N, c.M, c.K1, c.K2) != QUARRIX_MATH_OK) {
        return;  // the slow orders are left to the checks above
    }
    const auto k = quarrix::mathematics::dll_rout<wide_real>(c.N, c.A.get(), c.B.get(), c.C.get(), 1.0, c.X, c.M,
                                                            c.K1, c.K2);
    if (!(k.error >= 0.0) || !isfinite(k.value) || k.value == 0 || !(k.error < 0x1p-150 * fabs(k.value))) {
        return;
    }
    int k_exponent = 0;
    frexp(k.value, &k_exponent);  // |K| = m 2^(k_exponent + exponent), 1/2 <= m < 1
    std::uint64_t q[16];
    int count = 0;
    for (int shift : {0, 1}) {  // W K's mantissa below or above K's
        const wide_real beta = ldexp(abs(k.value), 1 - k_exponent - shift);  // units in the last place per unit of q
        count += good_denominators(2 * beta, q + count, 8);
    }
    if (count == 0) {
        return;
    }
    // W = q 2^(s - 52), its scale chosen so that W K stays well inside the normal range.
    const std::int64_t scale = -(k_exponent + k.exponent) + (static_cast<int>(choice >> 4) - 8) * 60;
    const double W = std::ldexp(static_cast<double>(q[choice % count]), static_cast<int>(scale) - 52);
    const wide_real exact = ldexp(k.value * W, static_cast<int>(k.exponent));
    if (!std::isfinite(W) || W == 0.0 || !(abs(exact) > 0x1p-1000 && abs(exact) < 0x1p1000)) {
        return;
    }
    quarrix_math_certified_result r{};
    quarrix_math_certify_dll_rout(c.N, c.A.get(), c.B.get(), c.C.get(), W, c.X, c.M, c.K1, c.K2, &r);
    if (r.correctly_rounded && !same_bits(r.value, exact.convert_to<double>())) {
        std::abort();  // certified, but not the nearest binary64
    }
}

void check_rout12(const Call& c) {
    const int problem = quarrix_library_rout12_index_problem(c.N);
    quarrix_math_certified_result untouched;
    std::memset(&untouched, 0xa5, sizeof untouched);
    quarrix_math_certified_result r = untouched;
    if (quarrix_math_certify_dll_rout12(c.N, c.A.get(), c.B.get(), c.C.get(), c.X, &r) != problem) {
        std::abort();
    }
    gradient_arrays g;
    std::memset(&g, 0xa5, sizeof g);
    if (quarrix_math_gradient_dll_rout12(c.N, c.A.get(), c.B.get(), c.C.get(), c.X, &g.value, g.d_a, g.d_b, g.d_c,
                                         &g.d_x) != problem) {
        std::abort();
    }
    if (problem != QUARRIX_INDEX_VALID) {
        if (std::memcmp(&r, &untouched, sizeof r) != 0) {
            std::abort();
        }
        check_refused_gradient(g);
        return;
    }
    check_result(r.value, r.bound);
    check_gradient(g, c.N, r, false);
    // The product in the opposite order.
    const int n = c.N > 0 ? c.N : 0;
    double a[quarrix::fuzz::components_count], b[quarrix::fuzz::components_count], cc[quarrix::fuzz::components_count];
    for (int i = 0; i < n; ++i) {
        a[i] = c.A[n - 1 - i];
        b[i] = c.B[n - 1 - i];
        cc[i] = c.C[n - 1 - i];
    }
    quarrix_math_certified_result reversed{};
    quarrix_math_certify_dll_rout12(c.N, a, b, cc, c.X, &reversed);
    check_overlap(r, reversed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Call call;
    quarrix::fuzz::decode(data, size, call);
    check_rout12(call);
    check_rout(call);
    check_near_midpoint(call, size > 0 ? data[size - 1] : 0);
    return 0;
}
