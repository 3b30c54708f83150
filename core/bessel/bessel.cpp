/*
 * Plain entry points that forward to the scalar functions in generic, adding no arithmetic of
 * their own. Only the recurrence's start index is worked out here, and the vector lanes call it
 * too, so both begin at the same step.
 */
#include "core/bessel/bessel.hpp"

#include <cmath>

#include "core/numbers/binary32.hpp"
#include "core/bessel/bessel_scalar.hpp"
#include "core/numbers/sqrt.hpp"

namespace quarrix {

namespace {
constexpr float START_ACC = 40.0f;
}  // namespace

double BESSI0(const double& XARG) { return generic::bessi0(XARG); }

double BESSI1(const double& XARG) { return generic::bessi1(XARG); }

std::int64_t bessi_start_index(std::int32_t NORD) {
    if (NORD < 0) {
        return 0;  // sqrt(40 n) has no value; callers never ask
    }
    // Order 3: sqrt(120) = 10.95 truncates to 10, giving 2 (3 + 10) = 26. Rounding to binary32
    // before truncating can lift the root of a very large order to the next integer.
    const double root = round_to_binary32(sqrt_binary64(static_cast<double>(NORD) * static_cast<double>(START_ACC)));
    const auto IR = static_cast<std::int64_t>(root);
    // Widening before the sum and the doubling keeps large orders from overflowing 32 bits.
    return 2 * (static_cast<std::int64_t>(NORD) + IR);
}

double bessi_recurrence(const std::int32_t& NORD, const double& XARG) { return generic::bessi_recurrence(NORD, XARG); }

double bessi_ascending(std::int32_t NORD, double XARG) { return generic::bessi_ascending(NORD, XARG); }

double BESSI(const std::int32_t& NORD, const double& XARG) { return generic::bessi(NORD, XARG); }

void BESSELMODIFIED(const double& XARG, const std::int32_t& NORD, double& RES) {
    RES = generic::besselmodified(XARG, NORD);
}

double BESSELSCALED(std::int32_t NORD, double XARG) { return generic::besselscaled(NORD, XARG); }

}  // namespace quarrix
