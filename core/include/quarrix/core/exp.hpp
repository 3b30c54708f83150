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

namespace exp_detail {

// The fast path: table reduction and a double-double polynomial.  Returns
// false, leaving RESULT unset, when the rounding test cannot certify the
// last bit (or the result may be subnormal); correctly_rounded_exp then takes the precise
// path.  Only for finite X in [-746, 710].
bool fast_path(double x, double& result);

// The precise path: 256-bit fixed-point arithmetic, exact to about 2^-245,
// rounded once.  Only for finite X in [-746, 710].
double precise_path(double x);

}  // namespace exp_detail

}  // namespace quarrix
