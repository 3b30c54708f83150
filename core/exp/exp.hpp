// The exponential that every part of the core uses: e^x correctly rounded
// to binary64 (round to nearest, ties to even) for every argument, with the
// same bits on every platform, compiler and CPU.
#pragma once

namespace quarrix {

// e^x correctly rounded.  NaN gives NaN, e^(+-0) = 1 exactly, e^-inf = +0,
// e^+inf = +inf; results beyond the largest finite double are +inf, results
// below half the smallest subnormal are +0, subnormal results are
// correctly rounded subnormals.
double correctly_rounded_exp(double x);

// The exponential's error bounds, proven in the opening comment of
// core/exp/exp.cpp and stated here once: each path's relative error bound (as
// a power of two) and the allowance of its rounding test, which lies above
// the bound, so that the test never certifies a value the true error could
// round elsewhere.  The tests measure each quick path against its bound.
struct exp_bounds {
    static constexpr double quick_log2 = -60.3;          // without FMA
    static constexpr double quick_allowance = 0x1.8p-60;  // 2^-59.4
    static constexpr double quick_fma_log2 = -61.38;
    // 2^-60.85 with the rounding of the test's own sums lo +- E (2^-62.52)
    static constexpr double quick_fma_allowance = 0x1.8p-61;
    static constexpr double tight_fma_log2 = -69.5;
    static constexpr double tight_fma_allowance = 0x1p-68;
    static constexpr double double_double_log2 = -91.0;
    static constexpr double double_double_allowance = 0x1p-86;
};

namespace exp_detail {

// The paths of correctly_rounded_exp (core/exp/exp.cpp), for finite X in
// [-746, 710].  All but the precise one return false, leaving RESULT unset, when
// their rounding test cannot certify the last bit or the result may be
// subnormal; the next path then decides.

// e^x ~ hi + lo, |error| <= ERROR (the path's allowance, exp_bounds, times
// the table value), before the scaling by 2^SCALE: the quick paths' value, for the
// tests of their error bounds.
struct quick_sum {
    double hi;
    double lo;
    double error;
    int scale;
};
quick_sum quick_path_sum(double x);
quick_sum quick_path_fma_sum(double x);  // only where the processor has FMA
quick_sum tight_path_fma_sum(double x);  // the same

// The quick path without and with fused multiply-add.
bool quick_path(double x, double& result);
bool quick_path_fma(double x, double& result);  // only where the processor has FMA

// The tight path with FMA, between the quick paths and the double-double
// one (only where the processor has FMA).
bool tight_path_fma(double x, double& result);

// Table reduction and a double-double polynomial.
bool double_double_path(double x, double& result);

// The reduction and the quick path's rounding test as constants, for the
// same quick path evaluated in vector lanes (core/exp/exp_lanes.hpp).
struct quick_path_constants {
    const double (*table)[2];  // 2^(j/256) = table[j][0] + table[j][1]
    double inv_ln2_256;
    double ln2_256_part1, ln2_256_part2, ln2_256_part3;
    double rounding_shift;
    double error;  // relative error allowed, times the table value
    double low, high;  // arguments the quick path takes: low < x < high
    // The quick path with FMA's reduction and allowance.
    double ln2_256_nearest, ln2_256_rest;
    double fma_error;
};
const quick_path_constants& quick_constants();

// correctly_rounded_exp with its quick path chosen: the same bits, for the
// tests and benchmarks of each variant.
double exp_without_fma(double x);
double exp_with_fma(double x);  // only where the processor has FMA

// e^x correctly rounded for an X a quick path refused: the paths after
// the quick ones (the tight path where the processor has FMA).  Such an X
// lies near a midpoint, where the quick path with FMA would mostly refuse
// it again; the lanes' quick path sends its refusals here.
double exp_after_quick_refusal(double x);

// The precise path: 256-bit fixed-point arithmetic, exact to about 2^-245,
// rounded once.  Only for finite X in [-746, 710].
double precise_path(double x);

}  // namespace exp_detail

}  // namespace quarrix
