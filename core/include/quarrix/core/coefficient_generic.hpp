// The zero-order coefficient as a template on the real type (real.hpp);
// the binary64 instantiation is COEFP0/GAUSSP0.
#pragma once

#include "quarrix/core/bessel_generic.hpp"
#include "quarrix/core/coefficients.hpp"

namespace quarrix::generic {

template <class Real>
Real zero_order_coefficient(Sqrt2PiPlacement placement, Real A, Real B, Real C, Real X) {
    const Real S0 = (B * B) * X;
    const Real SQC = RealOps<Real>::sqrt(C);
    const Real Z = BESSEL_ARGUMENT(RealOps<Real>::sqrt(A), SQC, S0);
    if (placement == Sqrt2PiPlacement::AfterProduct && !(Z > static_cast<Real>(ASYMPTOTIC_SWITCH))) {
        const Real V = besselmodified(Z, 1);
        return (RealOps<Real>::sqrt(static_cast<Real>(PI) * static_cast<Real>(2.0)) * ((SQC * V) * static_cast<Real>(2.0))) /
               RealOps<Real>::sqrt(S0);
    }
    const Real T = besselscaled(1, Z);
    return ((SQC * T) * static_cast<Real>(2.0)) / RealOps<Real>::sqrt(S0);
}

}  // namespace quarrix::generic
