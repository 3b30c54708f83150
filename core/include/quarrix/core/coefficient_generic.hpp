// The zero-order coefficient as a template on the real type (real.hpp);
// the binary64 instantiation is COEFP0/GAUSSP0.
#pragma once

#include "quarrix/core/bessel_generic.hpp"
#include "quarrix/core/coefficients.hpp"

namespace quarrix::generic {

template <class Real>
Real zero_order_coefficient(sqrt2pi_placement placement, Real A, Real B, Real C, Real X) {
    const Real S0 = (B * B) * X;
    const Real SQC = real_ops<Real>::sqrt(C);
    const Real Z = bessel_argument(real_ops<Real>::sqrt(A), SQC, S0);
    if (placement == sqrt2pi_placement::after_product && !(Z > static_cast<Real>(asymptotic_switch))) {
        const Real V = modified_bessel_value(Z, 1);
        return (root_two_pi_value<Real>() * ((SQC * V) * static_cast<Real>(2.0))) /
               real_ops<Real>::sqrt(S0);
    }
    const Real T = scaled_bessel_value(1, Z);
    return ((SQC * T) * static_cast<Real>(2.0)) / real_ops<Real>::sqrt(S0);
}

}  // namespace quarrix::generic
