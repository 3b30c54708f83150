// A correctly rounded binary64 exponential from plain binary64 operations.
//
// Every path reduces x = k ln(2)/256 + r with k = round(256 x / ln 2), so
// that e^x = 2^(k div 256) * 2^((k mod 256)/256) * e^r and |r| <= ln(2)/512
// (about 2^-9.5).  With ln(2)/256 held as three parts, the first two of 32
// bits, x - k part1 and k part2 are exact and r is formed as a
// double-double with an absolute error below 2^-106.  2^(j/256) comes from
// a double-double table T = Th + Tl (relative error below 2^-106).  Each
// path then gives e^x as a sum hi + lo with a proven relative error bound;
// if every value within that bound rounds to the same double, that double
// is the correctly rounded e^x, and otherwise the next path decides.
//
// Quick path.  e^r - 1 = r + r^2 (1/2 + r/6 + r^2/24 + r^3/120 + r^4/720)
// (truncation below r^7/5040 < 2^-78) in binary64, and
// e^x ~ Th + (Tl + Th (e^r - 1)).  Without FMA four roundings of
// about 2^-62.4 each (of e^r - 1, of its product with Th, of the sum, and
// the omitted Tl (e^r - 1)), with the omitted rl rh, bound the error by
// 2^-60.3 relative (exp_bounds::quick_log2; 2^-61.0 is the largest seen
// against MPFR); the rounding test allows 2^-59.4 and sends 1.7 % of the
// arguments on.
//
// Quick path with FMA.  k = round(x 256/ln 2) by one FMA with the shift;
// r1 = x - k c1, with c1 the double nearest ln(2)/256 (ulp 2^-61), is one
// exact FMA: x - k c1 is a multiple of 2^-62 (x's last place, where k is
// not 0) below 2^-9 in magnitude, so it has at most 53 bits.  The rest,
// ln(2)/256 - c1 = c2 + c3 with |c2| <= 2^-63.2 and |c3| <= 2^-116, leaves
// rl = fl(-k c2), |rl| <= 2^-45.2 (|k| < 2^18), and r = r1 + rl within
// 2^-97.  With |r1| <= 2^-9.528 and T = Th + Tl (|Tl| <= 2^-53 Th),
//   T e^r = Th + lo,  lo = Th (r1^2 p(r1) + rl (1 + r1)) + (Th r1 + Tl (1 + r1))
// up to, relative to Th: the truncation of p after r^3/120
// (r1^6/720 e^r1 < 2^-66.6), rl (e^r1 - 1 - r1) < 2^-65.3, Tl r1^2/2
// < 2^-73, and the roundings: lo's own and that of the second sum (each
// 2^-53 |lo| <= 2^-62.53, |lo| <= 2^-9.527 Th), three units of 2^-53 in r1^2
// and p on a term below 2^-21.05 (2^-71.5), the inner FMAs' (2^-73), and
// below 2^-90 the rest (Tl rl, rl^2, the reduction's 2^-97 and the table's
// 2^-106).  Their sum is below 2^-61.38 (exp_bounds::quick_fma_log2; 2^-61.58
// is the largest seen against MPFR).
// The rounding test adds and subtracts E = 1.5 2^-61 Th (2^-60.415 Th)
// before adding Th; the sums lo +- E themselves round by up to
// 2^-53 (|lo| + E) <= 2^-62.53, so they still enclose lo +- 2^-61.38 as
// long as 2^-61.38 + 2^-62.53 = 2^-60.85 <= E: the allowance holds with a
// factor 1.35 to spare.  About 0.85 % of the arguments (2E over the last
// place, 2^-7.4 Th) are sent on.  The
// variant is chosen by the processor (core/variants/cpu_features.hpp); both return the
// correctly rounded value, so the bits do not depend on the choice.
//
// Tight path (with FMA only).  The quick path's reduction to a
// double-double r and its degree-6 polynomial, with the leading product
// Th r split exactly, hi = fl(Th + Th r) and its rounding error recovered
// by a second FMA, which leaves errors below 2^-69.5
// (exp_bounds::tight_fma_log2; 2^-70.9 seen; the test allows 2^-68).  It
// decides what the quick paths refuse, of those all but 0.004 % of
// arguments at large, before the double-double path: the quick path
// with FMA refuses about half the arguments that the lanes' quick path
// without FMA refuses (both refuse near a midpoint), which would
// otherwise all pay the double-double path.
//
// Double-double path.  e^r from its Taylor polynomial of degree 8 (truncation below r^9/9! < 2^-103), the
// terms of degree 4 and up in binary64 (they are below 2^-42 and their
// rounding adds at most about 2^-92), the lower terms from exact products
// and sums with a binary64 tail (about 2^-100).  The product's relative
// error is thus below 2^-91 (exp_bounds::double_double_log2; 2^-93.0 is the largest seen against MPFR
// over 2 10^6 arguments); the rounding test allows 2^-86, and fails about
// once in 2^32 random arguments.  When the result may be subnormal, both
// fast paths leave it to the precise path.
//
// Precise path.  x = k ln 2 + r with 0 <= r < ln 2 in 256-bit fixed point
// (ln 2 truncated below 2^-256, x exact down to 2^-256), e^r by its Taylor
// series to a term below 2^-256, every step truncated: the value is within
// 2^-245 of e^r.  Since e^x is transcendental for every double x other than
// 0, no exact tie occurs, and the hardest binary64 cases lie far above
// 2^-245 from a rounding boundary; rounding the 257-bit value once is
// therefore correct.  Results in the subnormal range are rounded to the
// subnormal grid directly, so nothing rounds twice.
//
// No long double and no x87: the same bits with or without hardware FMA,
// on 32-bit and 64-bit targets alike.
#include "core/exp/exp.hpp"
#include "core/numbers/error_free.hpp"

#include "core/variants/cpu_features.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace quarrix {

namespace {

#include "exp_tables.inc"

// ---------------------------------------------------------------- doubles

std::uint64_t bits_of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double double_of(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// 2^e for -1022 <= e <= 1023.
double power_of_two(int e) {
    return double_of(static_cast<std::uint64_t>(e + 1023) << 52);
}

// ---------------------------------------------------------- double-double

using error_free::fast_two_sum;
using error_free::two_product;
using error_free::two_sum;

double_double multiply(double_double a, double_double b) {
    const double_double p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// 1/6 as a double-double; 1/2 and 1 are exact.
constexpr double_double one_sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};

// Relative errors allowed by the rounding tests (exp_bounds, core/exp/exp.hpp).
constexpr double quick_path_error = exp_bounds::quick_allowance;
constexpr double quick_path_fma_error = exp_bounds::quick_fma_allowance;
constexpr double tight_path_fma_error = exp_bounds::tight_fma_allowance;
constexpr double double_double_path_error = exp_bounds::double_double_allowance;

constexpr double rounding_shift = 0x1.8p52;  // adding it rounds to an integer

// k = round(256 x / ln 2), and k split into the power of two and the
// table index.
struct reduction {
    double k;
    std::int32_t scale;  // floor(k / 256)
    std::int32_t j;      // k mod 256
};

reduction reduce(double x) {
    const double k = (x * inv_ln2_256 + rounding_shift) - rounding_shift;
    const std::int32_t index = static_cast<std::int32_t>(k);
    return {k, index >> 8, index & 255};
}

// hi + lo rounded and scaled by 2^scale, when every value within ERROR of
// hi + lo rounds alike.  The scaling is exact, or overflows exactly when
// the rounded value does; scale >= -1021 keeps the result normal.
bool certified_result(double hi, double lo, double error, std::int32_t scale, double& result) {
    const double upper = hi + (lo + error);
    const double lower = hi + (lo - error);
    if (upper != lower) {
        return false;
    }
    result = scale > 1000 ? (upper * power_of_two(scale - 64)) * 0x1p64 : upper * power_of_two(scale);
    return true;
}

// r = x - k ln(2)/256 as an unnormalised sum hi + lo for the quick paths:
// the two-sum of the exact x - k part1 and -k part2, with -k part3 added
// to the tail only (|lo| <= 2^-54.3), which spares the chain of a final
// renormalisation.
double_double quick_reduced_argument(double x, double k) {
    const double t = x - k * ln2_256_part1;
    const double_double r = two_sum(t, -(k * ln2_256_part2));
    return {r.hi, r.lo - k * ln2_256_part3};
}

// e^r - 1 - r.hi for r = rh + rl, |rh| <= 2^-9.4:
// rl + rh^2 (1/2 + rh/6 + rh^2/24 + rh^3/120 + rh^4/720), the polynomial
// by Estrin's scheme (its chain is two multiply-add steps shorter than
// Horner's).  The omitted rl rh is below 2^-63.7.
double expm1_beyond_linear(double_double r) {
    const double x = r.hi;
    const double square = x * x;
    const double low = 0.5 + x * (1.0 / 6.0);
    const double high = (1.0 / 24.0 + x * (1.0 / 120.0)) + square * (1.0 / 720.0);
    return r.lo + square * (low + square * high);
}

// r = x - k ln(2)/256 as a double-double.
double_double reduced_argument(double x, double k) {
    const double t = x - k * ln2_256_part1;  // exact: k part1 exact, t small
    const double_double r = two_sum(t, -(k * ln2_256_part2));
    return fast_two_sum(r.hi, r.lo - k * ln2_256_part3);
}

// e^r for |r| <= 2^-9.4, r = rh + rl, as 1 + r + r^2/2 + r^3/6 + r^4 q
// with q = 1/24 + r/120 + ... + r^4/40320 in binary64 (truncation below
// r^9/9! < 2^-103).  r^2 and r^3/6 = r^2 (r/6) come from exact products of
// rh plus the first-order corrections in rl; the leading terms are added by exact
// two-sums, and everything below 2^-52 is gathered in one binary64 tail.
// The terms stand side by side rather than in a Horner chain, so that the
// processor can evaluate them in parallel.
double_double exp_of_reduced(double_double r) {
    const double x = r.hi;
    const double q = 1.0 / 24.0 + x * (1.0 / 120.0 + x * (1.0 / 720.0 + x * (1.0 / 5040.0 + x * (1.0 / 40320.0))));
    const double_double square = two_product(x, x);                 // rh^2 exactly
    const double square_tail = square.lo + 2.0 * x * r.lo;         // r^2 - square.hi
    const double_double x6 = two_product(x, one_sixth.hi);          // near r/6, beside the square
    const double x6_tail = x6.lo + (x * one_sixth.lo + r.lo * one_sixth.hi);
    const double_double sixth = two_product(square.hi, x6.hi);      // near r^3/6
    const double sixth_tail = sixth.lo + (square.hi * x6_tail + square_tail * x6.hi);
    const double quartic = (square.hi * square.hi) * q;           // r^4 q, below 2^-42

    const double_double linear = fast_two_sum(1.0, x);               // 1 + rh
    const double_double quadratic = two_sum(linear.hi, 0.5 * square.hi);
    const double_double cubic = two_sum(quadratic.hi, sixth.hi);
    const double tail = ((linear.lo + r.lo) + (quadratic.lo + 0.5 * square_tail)) +
                        ((cubic.lo + sixth_tail) + quartic);
    return fast_two_sum(cubic.hi, tail);
}

// ------------------------------------------------------------ fixed point

// An unsigned fixed-point number: LIMBS[0] the integer part, LIMBS[1..8]
// the fraction, most significant first, 32 bits each.
constexpr int fraction_limbs = 8;
constexpr int limb_count = fraction_limbs + 1;

struct fixed_point {
    std::uint32_t limbs[limb_count];
};

fixed_point fixed_zero() {
    fixed_point z{};
    return z;
}

// Sets the bit of weight 2^w, -256 <= w <= 31.
void set_bit(fixed_point& f, int w) {
    if (w >= 0) {
        f.limbs[0] |= 1u << w;
        return;
    }
    const int index = -w;  // fraction bit of weight 2^-index
    f.limbs[1 + (index - 1) / 32] |= 1u << (31 - (index - 1) % 32);
}

// |x| exactly but for bits below 2^-256; |x| < 2^31.
fixed_point fixed_of_magnitude(double x) {
    fixed_point f = fixed_zero();
    const std::uint64_t bits = bits_of(x) & 0x7fffffffffffffffu;
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0) {
        return f;  // zero or subnormal: far below the grid
    }
    const std::uint64_t significand = (bits & 0xfffffffffffffu) | (1ull << 52);
    for (int b = 0; b < 53; ++b) {
        const int weight = b + biased - 1075;  // x = significand 2^(biased - 1075)
        if (((significand >> b) & 1u) != 0 && weight >= -32 * fraction_limbs) {
            set_bit(f, weight);
        }
    }
    return f;
}

int compare(const fixed_point& a, const fixed_point& b) {
    for (int i = 0; i < limb_count; ++i) {
        if (a.limbs[i] != b.limbs[i]) {
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
    }
    return 0;
}

fixed_point add(const fixed_point& a, const fixed_point& b) {
    fixed_point s;
    std::uint64_t carry = 0;
    for (int i = limb_count - 1; i >= 0; --i) {
        const std::uint64_t sum = static_cast<std::uint64_t>(a.limbs[i]) + b.limbs[i] + carry;
        s.limbs[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    return s;
}

// a - b for a >= b.
fixed_point subtract(const fixed_point& a, const fixed_point& b) {
    fixed_point d;
    std::uint64_t borrow = 0;
    for (int i = limb_count - 1; i >= 0; --i) {
        const std::uint64_t difference = static_cast<std::uint64_t>(a.limbs[i]) - b.limbs[i] - borrow;
        d.limbs[i] = static_cast<std::uint32_t>(difference);
        borrow = (difference >> 32) & 1u;
    }
    return d;
}

// a b, truncated below 2^-256; a b < 2^32.  Schoolbook multiplication
// into PRODUCT[p], the limb of weight 2^(-32(16 - p)), rows taken from the
// least significant limb of a up, so that each row's carry lands in a limb
// no earlier row has written.
fixed_point multiply(const fixed_point& a, const fixed_point& b) {
    constexpr int last_limb = limb_count - 1;
    std::uint32_t product[2 * limb_count] = {};
    for (int i = last_limb; i >= 0; --i) {
        std::uint64_t carry = 0;
        for (int j = last_limb; j >= 0; --j) {
            const int p = 2 * last_limb - (i + j);
            const std::uint64_t t = static_cast<std::uint64_t>(a.limbs[i]) * b.limbs[j] + product[p] + carry;
            product[p] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[2 * last_limb + 1 - i] = static_cast<std::uint32_t>(carry);
    }
    fixed_point truncated;
    for (int limb = 0; limb < limb_count; ++limb) {
        truncated.limbs[limb] = product[2 * last_limb - limb];
    }
    return truncated;
}

// a / n, truncated; n > 0.
fixed_point divide(const fixed_point& a, std::uint32_t n) {
    fixed_point q;
    std::uint64_t remainder = 0;
    for (int i = 0; i < limb_count; ++i) {
        const std::uint64_t current = (remainder << 32) | a.limbs[i];
        q.limbs[i] = static_cast<std::uint32_t>(current / n);
        remainder = current % n;
    }
    return q;
}

bool is_zero(const fixed_point& a) {
    for (int i = 0; i < limb_count; ++i) {
        if (a.limbs[i] != 0) {
            return false;
        }
    }
    return true;
}

fixed_point ln2_times(std::uint32_t k) {
    fixed_point ln2 = fixed_zero();
    for (int i = 0; i < fraction_limbs; ++i) {
        ln2.limbs[i + 1] = ln2_fraction_limbs[i];
    }
    fixed_point product;
    std::uint64_t carry = 0;
    for (int i = limb_count - 1; i >= 0; --i) {
        const std::uint64_t p = static_cast<std::uint64_t>(ln2.limbs[i]) * k + carry;
        product.limbs[i] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
    }
    return product;
}

// e^r for 0 <= r < 1 by its Taylor series, each term truncated.
fixed_point exp_series(const fixed_point& r) {
    fixed_point sum = fixed_zero();
    sum.limbs[0] = 1;
    fixed_point term = sum;
    for (std::uint32_t n = 1; n < 200; ++n) {
        term = divide(multiply(term, r), n);
        if (is_zero(term)) {
            break;
        }
        sum = add(sum, term);
    }
    return sum;
}

// The bit of S (an unsigned fixed-point value in [1, 2)) at index I, where
// index 0 is the integer bit and index i the bit of weight 2^-i.
unsigned bit_at(const fixed_point& s, int index) {
    if (index == 0) {
        return s.limbs[0] & 1u;
    }
    const int limb = 1 + (index - 1) / 32;
    const int shift = 31 - (index - 1) % 32;
    return (s.limbs[limb] >> shift) & 1u;
}

// S 2^k rounded to nearest even binary64, S in [1, 2).
double round_scaled(const fixed_point& s, int k) {
    constexpr int last_index = 32 * fraction_limbs;
    if (k >= 1024) {
        return std::numeric_limits<double>::infinity();
    }
    // Significant bits the result keeps: 53, fewer for subnormals.
    const int kept = k >= -1022 ? 53 : k + 1075;
    if (kept < 0) {
        return 0.0;  // below 2^-1075
    }
    std::uint64_t significand = 0;
    for (int i = 0; i < kept; ++i) {
        significand = (significand << 1) | bit_at(s, i);
    }
    const unsigned round_bit = bit_at(s, kept);
    unsigned sticky = 0;
    for (int i = kept + 1; i <= last_index && sticky == 0; ++i) {
        sticky = bit_at(s, i);
    }
    if (round_bit != 0 && (sticky != 0 || (significand & 1u) != 0)) {
        ++significand;  // a carry out of the top moves into the exponent field
    }
    if (k < -1022) {
        return double_of(significand);  // subnormal grid: the bits are the significand
    }
    return double_of((static_cast<std::uint64_t>(k + 1022) << 52) + significand);
}


inline exp_detail::quick_sum quick_sum_without_fma(double x) {
    const reduction n = reduce(x);
    const double_double r = quick_reduced_argument(x, n.k);
    const double table_hi = exp2_j_256[n.j][0];
    const double table_lo = exp2_j_256[n.j][1];
    const double expm1 = r.hi + expm1_beyond_linear(r);
    return {table_hi, table_lo + table_hi * expm1, table_hi * quick_path_error, n.scale};
}

// The tight path: the quick path's reduction and polynomial without FMA's
// shortcuts, with the leading product Th r split exactly (its proof is in
// the opening comment).  It decides the arguments the quick paths refuse
// before the double-double path does, at a fifth of its cost.
#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
inline double expm1_beyond_linear_fma(double_double r) {
    const double x = r.hi;
    const double square = x * x;
    const double low = __builtin_fma(x, 1.0 / 6.0, 0.5);
    const double high = __builtin_fma(square, 1.0 / 720.0, __builtin_fma(x, 1.0 / 120.0, 1.0 / 24.0));
    return __builtin_fma(square, __builtin_fma(square, high, low), __builtin_fma(r.lo, x, r.lo));
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
inline exp_detail::quick_sum tight_sum_with_fma(double x) {
    const reduction n = reduce(x);
    const double_double r = quick_reduced_argument(x, n.k);
    const double table_hi = exp2_j_256[n.j][0];
    const double table_lo = exp2_j_256[n.j][1];
    const double beyond = expm1_beyond_linear_fma(r);
    // Th (1 + r.hi) = hi + its rounding error, both exact to 2^-106: Th - hi
    // is exact (hi lies within a factor 2 of Th), and so is the FMA's sum
    // before its one rounding.
    const double hi = __builtin_fma(table_hi, r.hi, table_hi);
    const double hi_error = __builtin_fma(table_hi, r.hi, table_hi - hi);
    const double lo = hi_error + (table_lo + __builtin_fma(table_hi, beyond, table_lo * r.hi));
    return {hi, lo, table_hi * tight_path_fma_error, n.scale};
}

// The quick path with fused multiply-adds (the proof of its bound is in
// the opening comment).  x = k ln(2)/256 + r1 + rl: r1 = x - k nearest is
// one exact FMA, rl = -k rest.  Then
//   lo = Th (r1^2 p(r1) + rl (1 + r1)) + (Th r1 + Tl (1 + r1))
// with p(r) = 1/2 + r/6 + r^2 (1/24 + r/120), so that Th + lo ~ T e^r.  The
// second sum, which needs the table, forms while the polynomial does, and
// one FMA follows the polynomial.
#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
inline exp_detail::quick_sum quick_sum_with_fma(double x) {
    const double shifted = __builtin_fma(x, inv_ln2_256, rounding_shift);
    const double k = shifted - rounding_shift;
    // shifted = shift + k exactly, so its low bits hold k in two's complement.
    const std::int32_t index = static_cast<std::int32_t>(bits_of(shifted) - bits_of(rounding_shift));
    const std::int32_t j = index & 255;
    const double r1 = __builtin_fma(-k, ln2_256_nearest, x);  // exact
    const double rl = k * -ln2_256_rest;
    const double square = r1 * r1;
    const double p = __builtin_fma(square, __builtin_fma(r1, 1.0 / 120.0, 1.0 / 24.0), __builtin_fma(r1, 1.0 / 6.0, 0.5));
    const double beyond_linear = __builtin_fma(square, p, __builtin_fma(rl, r1, rl));  // e^r - 1 - r1
    const double table_hi = exp2_j_256[j][0];
    const double table_lo = exp2_j_256[j][1];
    const double linear = __builtin_fma(table_hi, r1, __builtin_fma(table_lo, r1, table_lo));  // T (1 + r1) - Th
    const double lo = __builtin_fma(table_hi, beyond_linear, linear);
    return {table_hi, lo, table_hi * quick_path_fma_error, index >> 8};
}

}  // namespace

namespace exp_detail {

quick_sum quick_path_sum(double x) {
    return quick_sum_without_fma(x);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
quick_sum quick_path_fma_sum(double x) {
    return quick_sum_with_fma(x);
}

bool quick_path(double x, double& result) {
    const quick_sum sum = quick_sum_without_fma(x);
    return sum.scale >= -1021 && certified_result(sum.hi, sum.lo, sum.error, sum.scale, result);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
bool quick_path_fma(double x, double& result) {
    const quick_sum sum = quick_sum_with_fma(x);
    return sum.scale >= -1021 && certified_result(sum.hi, sum.lo, sum.error, sum.scale, result);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
quick_sum tight_path_fma_sum(double x) {
    return tight_sum_with_fma(x);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
bool tight_path_fma(double x, double& result) {
    const quick_sum sum = tight_sum_with_fma(x);
    return sum.scale >= -1021 && certified_result(sum.hi, sum.lo, sum.error, sum.scale, result);
}

bool double_double_path(double x, double& result) {
    const reduction n = reduce(x);
    if (n.scale < -1021) {
        return false;  // the result may be subnormal
    }
    const double_double table = {exp2_j_256[n.j][0], exp2_j_256[n.j][1]};
    const double_double y = multiply(table, exp_of_reduced(reduced_argument(x, n.k)));
    return certified_result(y.hi, y.lo, y.hi * double_double_path_error, n.scale, result);
}

double precise_path(double x) {
    constexpr double inv_ln2 = inv_ln2_256 / 256.0;
    std::int32_t k = static_cast<std::int32_t>(x * inv_ln2);
    if (x < 0) {
        --k;  // k <= x / ln 2, corrected below if the estimate is off
    }
    const fixed_point magnitude = fixed_of_magnitude(x);
    const fixed_point k_ln2 = ln2_times(static_cast<std::uint32_t>(k < 0 ? -k : k));
    fixed_point ln2 = ln2_times(1);
    // r = x - k ln 2 with x and k of one sign: |x| - |k| ln 2 or |k| ln 2 - |x|.
    fixed_point r;
    const bool nonnegative = x >= 0;
    bool r_negative;
    if (nonnegative) {
        r_negative = compare(magnitude, k_ln2) < 0;
        r = r_negative ? subtract(k_ln2, magnitude) : subtract(magnitude, k_ln2);
    } else {
        r_negative = compare(k_ln2, magnitude) < 0;
        r = r_negative ? subtract(magnitude, k_ln2) : subtract(k_ln2, magnitude);
    }
    // Bring r into [0, ln 2).
    while (r_negative) {
        if (compare(r, ln2) <= 0) {
            r = subtract(ln2, r);
            r_negative = false;
        } else {
            r = subtract(r, ln2);
        }
        --k;
    }
    while (compare(r, ln2) >= 0) {
        r = subtract(r, ln2);
        ++k;
    }
    return round_scaled(exp_series(r), k);
}

}  // namespace exp_detail

namespace {

// Every argument the quick paths do not certify: NaN, the overflow and
// underflow thresholds, subnormal results, and the rest through the
// double-double and precise paths.  Kept out of line, so that the quick
// paths need no stack frame and reach it by a tail jump.
[[gnu::noinline]] double exp_beyond_the_quick_path(double x) {
    if (x != x) {
        return x + x;  // NaN in, quiet NaN out
    }
    if (x > 710.0) {
        return std::numeric_limits<double>::infinity();  // e^710 > DBL_MAX
    }
    if (x < -746.0) {
        return 0.0;  // e^-746 < 2^-1075, half the smallest subnormal
    }
    double result;
    if (exp_uses_fma() && exp_detail::tight_path_fma(x, result)) {
        return result;
    }
    if (exp_detail::double_double_path(x, result)) {
        return result;
    }
    return exp_detail::precise_path(x);
}

// For |x| < 707 the result is normal and 2^scale, scale in -1021..1020,
// a double: one comparison of |x| stands for all the special cases (NaN
// fails it too), and the certified sum is scaled by one exact
// multiplication.
constexpr double quick_magnitude = 707.0;
constexpr double quick_low = -quick_magnitude;
constexpr double quick_high = quick_magnitude;

inline bool within_quick_range(double x) {
    return __builtin_fabs(x) < quick_magnitude;
}

// The quick paths' rounding test: every value within ERROR of hi + lo
// rounds alike.  Then hi + lo rounds to the same double too (rounding is
// monotone and lo - error <= lo <= lo + error hold after rounding, lo being
// a double), so the callers return that, which keeps the two test sums
// off the result's critical path.
inline bool certified(const exp_detail::quick_sum& sum) {
    const double upper = sum.hi + (sum.lo + sum.error);
    const double lower = sum.hi + (sum.lo - sum.error);
    return upper == lower;
}

inline double scaled_if_certified(const exp_detail::quick_sum& sum, double x) {
    if (certified(sum)) {
        return (sum.hi + sum.lo) * power_of_two(sum.scale);
    }
    return exp_beyond_the_quick_path(x);
}

}  // namespace

namespace exp_detail {

double exp_after_quick_refusal(double x) {
    return exp_beyond_the_quick_path(x);
}

const quick_path_constants& quick_constants() {
    static constexpr quick_path_constants constants = {
        exp2_j_256,      inv_ln2_256,  ln2_256_part1, ln2_256_part2,      ln2_256_part3,       rounding_shift,
        quick_path_error, quick_low,   quick_high,    ln2_256_nearest,    ln2_256_rest,        quick_path_fma_error};
    return constants;
}

[[gnu::noinline]] double exp_without_fma(double x) {
    if (within_quick_range(x)) {
        return scaled_if_certified(quick_sum_without_fma(x), x);
    }
    return exp_beyond_the_quick_path(x);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("fma")))
#endif
double exp_with_fma(double x) {
    if (within_quick_range(x)) {
        const quick_sum sum = quick_sum_with_fma(x);
        if (certified(sum)) {
            // (hi + lo) 2^scale in one rounding: the scaling is exact and the
            // result normal, so this is RN(hi + lo) 2^scale, what
            // scaled_if_certified returns; hi 2^scale forms beside the sum,
            // off its chain.
            const double power = power_of_two(sum.scale);
            return __builtin_fma(sum.lo, power, sum.hi * power);
        }
    }
    return exp_beyond_the_quick_path(x);
}

}  // namespace exp_detail

// Both variants are reached by a tail jump, so that the dispatch needs no
// stack frame of its own.
double correctly_rounded_exp(double x) {
    if (exp_uses_fma()) {
        return exp_detail::exp_with_fma(x);
    }
    return exp_detail::exp_without_fma(x);
}

}  // namespace quarrix
