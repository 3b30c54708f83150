// A correctly rounded binary64 exponential from plain binary64 operations.
//
// Fast path.  x = k ln(2)/256 + r with k = round(256 x / ln 2), so that
// e^x = 2^(k div 256) * 2^((k mod 256)/256) * e^r and |r| <= ln(2)/512
// (about 2^-9.5).  With ln(2)/256 held as three parts, the first two of 32
// bits, x - k part1 and k part2 are exact and r is formed as a
// double-double with an absolute error below 2^-106.  2^(j/256) comes from
// a double-double table (relative error below 2^-106) and e^r from its
// Taylor polynomial of degree 8 (truncation below r^9/9! < 2^-103), the
// terms of degree 4 and up in binary64 (they are below 2^-42 and their
// rounding adds at most about 2^-92), the lower terms from exact products
// and sums with a binary64 tail (about 2^-100).  The product's relative
// error is thus below 2^-91 (2^-93.0 is the largest seen against MPFR
// over 2 10^6 arguments); the rounding test allows 2^-86.  If every value within that bound
// rounds to the same double, it is the correctly rounded e^x; otherwise
// (about once in 2^32 random arguments), or when the result may be
// subnormal, the precise path decides.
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
// No fused multiply-add, no long double, no x87: the same bits with or
// without hardware FMA, on 32-bit and 64-bit targets alike.
#include "quarrix/core/exp.hpp"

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

struct double_double {
    double hi;
    double lo;
};

// a + b exactly as hi + lo (Knuth).
double_double two_sum(double a, double b) {
    const double s = a + b;
    const double b_virtual = s - a;
    const double a_virtual = s - b_virtual;
    return {s, (a - a_virtual) + (b - b_virtual)};
}

// a + b exactly as hi + lo, given |a| >= |b| or a = 0 (Dekker).
double_double fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with both halves of 26 bits or fewer (Veltkamp).
double_double split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a b exactly as hi + lo without a fused multiply-add (Dekker).
double_double two_product(double a, double b) {
    const double p = a * b;
    const double_double as = split(a);
    const double_double bs = split(b);
    const double error = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, error};
}

double_double multiply(double_double a, double_double b) {
    const double_double p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// 1/6 as a double-double; 1/2 and 1 are exact.
constexpr double_double one_sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};

// Relative error allowed for the fast path's value (its bound is 2^-91).
constexpr double fast_path_error = 0x1p-86;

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

}  // namespace

namespace exp_detail {

bool fast_path(double x, double& result) {
    constexpr double rounding_shift = 0x1.8p52;  // adding it rounds to an integer
    const double k = (x * inv_ln2_256 + rounding_shift) - rounding_shift;
    const std::int32_t index = static_cast<std::int32_t>(k);
    const std::int32_t scale = index >> 8;  // floor(index / 256)
    const std::int32_t j = index & 255;
    if (scale < -1021) {
        return false;  // the result may be subnormal
    }
    const double_double table = {exp2_j_256[j][0], exp2_j_256[j][1]};
    const double_double y = multiply(table, exp_of_reduced(reduced_argument(x, k)));
    const double error = y.hi * fast_path_error;
    const double upper = y.hi + (y.lo + error);
    const double lower = y.hi + (y.lo - error);
    if (upper != lower) {
        return false;
    }
    // Scaling is exact, or overflows exactly when the rounded value does.
    result = scale > 1000 ? (upper * power_of_two(scale - 64)) * 0x1p64 : upper * power_of_two(scale);
    return true;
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

double correctly_rounded_exp(double x) {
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
    if (exp_detail::fast_path(x, result)) {
        return result;
    }
    return exp_detail::precise_path(x);
}

}  // namespace quarrix
