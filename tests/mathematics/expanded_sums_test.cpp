// The expansion of the alternating binomial sums G, z G_z and r G_r
// against the same sums formed term by term in 256 bits, where those do
// not cancel (r away from 1) and where they cancel but 256 bits still
// keep plenty (r near 1 at moderate z): the two enclosures must overlap,
// and the expansion's must be tight.  Then where the direct sums are
// hopeless (r = 1 at z = 1e9), the expansion alone must still be tight,
// in both precisions, and the double-double one inside the wide one.
#include <gtest/gtest.h>

#include <cmath>

#include "math/double_double.hpp"
#include "math/evaluate.hpp"
#include "math/gradient.hpp"
#include "math/wide.hpp"

namespace {

using namespace quarrix::mathematics;
using wide = tracked<wide_real>;
using exact_real = wide_real;

template <class Real>
exact_real center_of(const tracked<Real>& x);

template <>
exact_real center_of(const tracked<wide_real>& x) {
    return ldexp(exact_real(x.value), static_cast<int>(x.exponent));
}

template <>
exact_real center_of(const tracked<double_double>& x) {
    return ldexp(exact_real(x.value.hi) + exact_real(x.value.lo), static_cast<int>(x.exponent));
}

template <class Real>
exact_real radius_of(const tracked<Real>& x) {
    return ldexp(exact_real(x.error), static_cast<int>(x.exponent));
}

template <class R1, class R2>
void expect_overlap(const tracked<R1>& a, const tracked<R2>& b, const char* what, int n) {
    // The comparison's own rounding in 256 bits: 2^-250 of the larger.
    const exact_real slack = ldexp(abs(center_of(a)) + abs(center_of(b)), -250);
    EXPECT_LE(abs(center_of(a) - center_of(b)), radius_of(a) + radius_of(b) + slack) << what << "(" << n << ")";
}

// The direct sums of one component in a precision: G and, from the
// gradient's identity z S' = z (S_{nu-1} - S_nu) - nu S_nu, z G_z and r G_r.
template <class Real>
struct direct_sums {
    tracked<Real> G[expanded_sum_order + 1], z_G[expanded_sum_order + 1], r_G[expanded_sum_order + 1];
    tracked<Real> powers[expanded_sum_order + 1];
};

// (Orders up to TOP - 1 enter: S_|m-1| for m <= TOP.)
template <class Real>
bool form_direct(const tracked<Real>& z, const tracked<Real>& r, int top, direct_sums<Real>& out) {
    tracked<Real> S[expanded_sum_order + 1], zS[expanded_sum_order + 1];
    if (!scaled_bessel_values(z, top - 1, S)) {
        return false;
    }
    gradient_detail::scaled_bessel_derivatives(z, S, top - 1, zS);
    out.powers[0] = exact<Real>(1.0);
    for (int m = 1; m <= top; ++m) {
        out.powers[m] = out.powers[m - 1] * -r;
    }
    for (int n = 1; n <= top; ++n) {
        double binomial = 1.0;
        tracked<Real> g = exact<Real>(0.0), zg = g, rg = g;
        for (int m = 0; m <= n; ++m) {
            const int nu = m == 0 ? 1 : m - 1;
            g = g + (out.powers[m] * S[nu]) * binomial;
            zg = zg + (out.powers[m] * zS[nu]) * binomial;
            rg = rg + (out.powers[m] * S[nu]) * (binomial * m);
            binomial = binomial * (n - m) / (m + 1);
        }
        out.G[n] = g;
        out.z_G[n] = zg;
        out.r_G[n] = rg;
    }
    return true;
}

struct sum_case {
    double z, A, C;  // r = sqrt(A / C)
    // The expansion's relative bound must be below this (wide; its table
    // is exact to 2^-200, 6e-61).
    double tightest;
};

// 1 - r from A and C as the evaluator forms it.
template <class Real>
tracked<Real> delta_of(double A, double C) {
    return one_less_ratio(quantities_of<Real>(A, 1.0, C, 1.0));
}

TEST(ExpandedSums, OverlapTheDirectSumsAndAreTight) {
    const sum_case cases[] = {
        {1.1e3, 0.09, 1.0, 1e-55},  {2e3, 0.49, 1.0, 1e-55},      {5e3, 2.25, 1.0, 1e-55},
        {1.5e3, 9.0, 1.0, 1e-50},   {4e3, 1.0, 1.0, 1e-55},       {2.5e4, 0.998001, 1.0, 1e-55},
        {1e5, 1.0 + 0x1p-30, 1.0, 1e-55},
    };
    constexpr int top = expanded_sum_order;
    for (const sum_case& c : cases) {
        const wide z = exact<wide_real>(c.z);
        const wide r = sqrt(exact<wide_real>(c.A)) / sqrt(exact<wide_real>(c.C));
        direct_sums<wide_real> direct;
        ASSERT_TRUE(form_direct(z, r, top, direct));
        expanded_sums<wide_real> expanded;
        ASSERT_TRUE(expanded_binomial_sums(z, r, delta_of<wide_real>(c.A, c.C), direct.powers, top, true, expanded));
        for (int n = 1; n <= top; ++n) {
            SCOPED_TRACE(::testing::Message() << "z = " << c.z << ", A/C = " << c.A / c.C);
            expect_overlap(expanded.G[n], direct.G[n], "G", n);
            expect_overlap(expanded.z_G[n], direct.z_G[n], "z G_z", n);
            expect_overlap(expanded.r_G[n], direct.r_G[n], "r G_r", n);
            EXPECT_LT(relative_error(expanded.G[n]), c.tightest) << n;
            EXPECT_LT(relative_error(expanded.z_G[n]), c.tightest) << n;
            EXPECT_LT(relative_error(expanded.r_G[n]), c.tightest) << n;
        }
    }
}

TEST(ExpandedSums, StayTightWhereTheDirectSumsCannot) {
    constexpr int top = expanded_sum_order;
    for (double z : {1e9, 1e30, 1e300}) {
        const double C = z / 4.0;  // A = C: r = 1 exactly, B = X = 1
        const tracked<double_double> z_dd = exact<double_double>(z), r_dd = exact<double_double>(1.0);
        const wide z_w = exact<wide_real>(z), r_w = exact<wide_real>(1.0);
        tracked<double_double> powers_dd[top + 1];
        wide powers_w[top + 1];
        powers_dd[0] = exact<double_double>(1.0);
        powers_w[0] = exact<wide_real>(1.0);
        for (int m = 1; m <= top; ++m) {
            powers_dd[m] = powers_dd[m - 1] * -r_dd;
            powers_w[m] = powers_w[m - 1] * -r_w;
        }
        expanded_sums<double_double> in_dd;
        expanded_sums<wide_real> in_wide;
        ASSERT_TRUE(expanded_binomial_sums(z_dd, r_dd, delta_of<double_double>(C, C), powers_dd, top, true, in_dd));
        ASSERT_TRUE(expanded_binomial_sums(z_w, r_w, delta_of<wide_real>(C, C), powers_w, top, true, in_wide));
        direct_sums<double_double> direct;
        ASSERT_TRUE(form_direct(z_dd, r_dd, top, direct));
        for (int n = 1; n <= top; ++n) {
            SCOPED_TRACE(::testing::Message() << "z = " << z);
            EXPECT_LT(relative_error(in_dd.G[n]), 1e-28) << n;
            EXPECT_LT(relative_error(in_dd.z_G[n]), 1e-28) << n;
            EXPECT_LT(relative_error(in_dd.r_G[n]), 1e-28) << n;
            EXPECT_LT(relative_error(in_wide.G[n]), 1e-55) << n;
            expect_overlap(in_dd.G[n], in_wide.G[n], "G", n);
            expect_overlap(in_dd.z_G[n], in_wide.z_G[n], "z G_z", n);
            expect_overlap(in_dd.r_G[n], in_wide.r_G[n], "r G_r", n);
            // The direct sum's enclosure, however wide, holds the expansion's.
            expect_overlap(in_dd.G[n], direct.G[n], "direct G", n);
        }
        // At r = 1 the direct sums of high order cancel to nothing.
        EXPECT_FALSE(relative_error(direct.G[top]) < 1.0);
    }
}

}  // namespace
