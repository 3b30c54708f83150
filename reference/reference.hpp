// The reference: what RES approximates, and how far each part of the
// approximation takes it away.
//
// Three evaluations of one call, all through the same generic kernels
// (COEFP0, FN, P1FN and the phases of DLL_ROUT12 and DLL_ROUT):
//   mathematics  the formulas with exact scaled Bessel values
//                sqrt(2 pi) e^-z I_nu(z) (Boost.Math's cyl_bessel_i) and
//                exact pi and sqrt 2;
//   steps        the specified steps: the A&S polynomials with binary32
//                coefficients, the downward recurrence, the 12-term
//                expansion above 10, the binary32 roundings;
//   RES          the library's binary64 result.
// mathematics and steps are evaluated in 100 significant decimal digits
// (Boost.Multiprecision cpp_bin_float): FN and P1FN cancel heavily at high
// orders, so the working precision must exceed binary64's digits by the
// digits the cancellation costs (binary128's 34 are not enough at M = 20).
// Measured at M = 20 with Z from 1 to 9.9 and both component kinds: 100
// digits agree with 150 to 84 digits or more, so the 100-digit values are
// exact for every digit reported; a call at M = 20 takes 0.5 to 0.8 s.
// The total error of RES against the mathematics splits into the
// approximation error (steps against mathematics) and the rounding loss
// (RES against steps).
#pragma once

#include <boost/math/constants/constants.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/convolution/dll_rout_phases.hpp"
#include "core/numbers/real.hpp"

namespace quarrix {

// Two types of 100 digits that differ only in their exponent type, so that
// each has its own real_ops: one for the steps, one for the mathematics.
using steps_real =
    boost::multiprecision::number<boost::multiprecision::cpp_bin_float<100, boost::multiprecision::digit_base_10,
                                                                        void, std::int32_t>,
                                  boost::multiprecision::et_off>;
using mathematics_real =
    boost::multiprecision::number<boost::multiprecision::cpp_bin_float<100, boost::multiprecision::digit_base_10,
                                                                        void, std::int64_t>,
                                  boost::multiprecision::et_off>;

namespace reference_detail {

// Every special-function error becomes its IEEE value: the steps' NaNs and
// infinities have their counterparts here.
using quiet_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

// The common operations of both 100-digit types.
template <class Number>
struct multiprecision_ops {
    static Number sqrt(Number x) { return boost::multiprecision::sqrt(x); }
    static Number fabs(Number x) { return boost::multiprecision::fabs(x); }
    static Number exp(Number x) { return boost::multiprecision::exp(x); }
    static bool isfinite(Number x) { return boost::multiprecision::isfinite(x); }
    static Number nan() { return std::numeric_limits<Number>::quiet_NaN(); }
    // The nearest binary32 value (ties to even): through binary64 would
    // round twice, so the 100-digit value is rounded to binary32 at once.
    static Number round_to_binary32(Number x) {
        if (boost::multiprecision::isnan(x)) {
            return x;
        }
        return static_cast<Number>(x.template convert_to<float>());
    }
};

}  // namespace reference_detail

template <>
struct real_ops<steps_real> : reference_detail::multiprecision_ops<steps_real> {};

// The steps' scaled Bessel values measured against the exact ones: 128
// binary bits (38 digits) measure errors of 1e-17 and more to far better
// than they are shown, at a fraction of the decimal types' cost.
using bessel_check_real =
    boost::multiprecision::number<boost::multiprecision::cpp_bin_float<128, boost::multiprecision::digit_base_2,
                                                                        void, std::int32_t>,
                                  boost::multiprecision::et_off>;

template <>
struct real_ops<bessel_check_real> : reference_detail::multiprecision_ops<bessel_check_real> {};

template <>
struct real_ops<mathematics_real> : reference_detail::multiprecision_ops<mathematics_real> {
    // e^-z I_nu(z), the exact value the steps approximate.
    static mathematics_real exact_modified_bessel(mathematics_real z, std::int32_t nu) {
        if (boost::multiprecision::isnan(z) || z < 0) {
            return std::numeric_limits<mathematics_real>::quiet_NaN();
        }
        if (boost::multiprecision::isinf(z)) {
            return 0;  // sqrt(2 pi z) e^-z I_nu(z) tends to 1: the value itself to 0
        }
        return boost::math::cyl_bessel_i(nu < 0 ? -nu : nu, z, reference_detail::quiet_policy()) *
               boost::multiprecision::exp(-z);
    }
    static mathematics_real pi() { return boost::math::constants::pi<mathematics_real>(); }
    static mathematics_real sqrt2() { return boost::math::constants::root_two<mathematics_real>(); }
};

namespace reference {

// The integer-only running products in each type, formed once per process.
template <class Number>
const generic::series_constants<Number>& constants() {
    static const std::unique_ptr<generic::series_constants<Number>> tables = generic::make_series_constants<Number>();
    return *tables;
}

// The host's components widened to a type.
template <class Number>
struct components {
    Number A[max_components], B[max_components], C[max_components];
};

template <class Number>
std::unique_ptr<components<Number>> widened(std::int32_t count, const double* A, const double* B, const double* C) {
    auto wide = std::make_unique<components<Number>>();
    for (std::int32_t i = 0; i < max_components; ++i) {
        const bool given = i < count;
        wide->A[i] = given ? A[i] : 0.0;
        wide->B[i] = given ? B[i] : 0.0;
        wide->C[i] = given ? C[i] : 0.0;
    }
    return wide;
}

// DLL_ROUT12 and DLL_ROUT in NUMBER, for valid indexes (the components the
// call reads among the COUNT given).
template <class Number>
Number dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    const auto w = widened<Number>(N, A, B, C);
    return generic::product_of_coefficients<Number>(N, w->A, w->B, w->C, X);
}

template <class Number>
Number dll_rout(std::int32_t count, std::int32_t N, const double* A, const double* B, const double* C, double W,
                double X, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    const auto w = widened<Number>(count, A, B, C);
    return generic::dll_rout_scalar_tables<Number>(constants<Number>(), N, w->A, w->B, w->C, W, X, M, K1, K2);
}

// What the call is: the routine, its arguments, the components given.
struct call {
    bool convolution = true;
    std::int32_t N = 0;
    const double* A = nullptr;
    const double* B = nullptr;
    const double* C = nullptr;
    double W = 1.0, X = 1.0;
    std::int32_t M = 0, K1 = 1, K2 = 2;
};

// How good RES is.  Digits are -log10 of the relative error (17 when
// exact, 0 when the error reaches the value itself).
struct accuracy {
    double res = 0.0;
    std::string mathematics;         // the value RES approximates, 20 digits
    std::string mathematics_40;      // the same, 40 digits
    double mathematics_binary64 = 0.0;  // the same, rounded once to binary64
    std::string steps;               // the specified steps' value, 20 digits
    double total_digits = 0.0;       // RES against the mathematics
    double approximation_digits = 0.0;  // steps against the mathematics
    double rounding_digits = 0.0;    // RES against the steps
    double worst_bessel_error = 0.0; // the largest relative error of a scaled Bessel value the steps used
    std::string worst_bessel_detail; // which one: order, Z, component, approximation
    bool bessel_measured = false;    // the two above are set (always by assess; by assess_quickly where RES is not meaningful)
    bool meaningful = true;          // false: `why` says in words
    std::string why;
    bool rounding_measured = true;   // false: `branch` says why not
    std::string branch;
    bool split = true;               // false: the steps were not evaluated (no split)
    double mathematics_bound = 0.0;  // relative error bound of mathematics_binary64 (0: 100 digits)
};

// Everything: the mathematics and the specified steps in 100 digits, and
// the split of RES's error between them (0.1 to 1 s at M = 20).
accuracy assess(const call& c, double res);

// The mathematics from the evaluator with its bound (the 100 digits only
// where that bound is above the target), RES's digits against it and the
// verdict; no split, and the Bessel values the steps use measured only
// where RES is not meaningful, to name the cause.
accuracy assess_quickly(const call& c, double res);

// The value of the mathematics alone, as binary64 (rounded once) and as 40
// digits of text.
double mathematics_value(const call& c, std::string* text = nullptr);

// Boost.Math's Bessel functions in 100 digits, which the reference uses,
// lose their digits above this argument (measured: at Z = 1e10 the
// mathematics of one component is off in its third digit); the evaluator
// of the mathematics reaches every Z with its bound.
inline constexpr double reference_argument_limit = 1e10;

// Why the reference cannot be trusted for C (a component whose Z is above
// reference_argument_limit, or not a number), or empty where it can.
std::string reference_untrusted_because(const call& c);

}  // namespace reference

}  // namespace quarrix
