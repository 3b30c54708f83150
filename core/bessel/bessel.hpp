// Modified Bessel functions of the first kind, integer order, real argument.
//
//   BESSI0(x)             I0(x), Abramowitz & Stegun 9.8.1 / 9.8.2
//   BESSI1(x)             I1(x), Abramowitz & Stegun 9.8.3 / 9.8.4
//   BESSI(n, x)           I_n(x), n >= 2, Miller's downward recurrence normalised by I0
//   BESSELMODIFIED(x,n,r) r = I_n(x) / e^x (the exponential of the signed argument)
//   BESSELSCALED(n, z)    sqrt(2 pi) e^-z I_n(z): A&S 9.7.1 with 12 correction terms
//                         above z = 10, else from BESSELMODIFIED
//
// Every polynomial coefficient is a binary32 value widened to binary64; the
// results are fixed bit for bit by those constants and the operation order.
// Their accuracy is stated once, beside the coefficients (bessel_accuracy in
// core/bessel/bessel_tables.hpp).
#pragma once

#include <cstdint>

namespace quarrix {

double BESSI0(const double& XARG);
double BESSI1(const double& XARG);
double BESSI(const std::int32_t& NORD, const double& XARG);
void BESSELMODIFIED(const double& XARG, const std::int32_t& NORD, double& RES);
double BESSELSCALED(std::int32_t NORD, double XARG);

// First index of BESSI's downward recurrence: 2 (n + trunc(binary32(sqrt(40 n)))).
// It depends on the order only (20 for order 2, 60 for 10, 96 for 20).
std::int64_t bessi_start_index(std::int32_t NORD);

// The stated recurrence alone, without the small-argument repair of BESSI.
// Exposed so that the tests can show where the repair takes over.
double bessi_recurrence(const std::int32_t& NORD, const double& XARG);

// I_n(x) from the ascending series (x/2)^n / n! * sum_k (x^2/4)^k / (k! (n+1)_k).
double bessi_ascending(std::int32_t NORD, double XARG);

// The line BESSI writes to standard output for an order below 2.
inline constexpr const char* bessi_order_diagnostic = " index n less than 2 in bessi\n";

}  // namespace quarrix
