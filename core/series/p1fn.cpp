/*
 * Evaluates one series coefficient through p1fn_with, giving it a callable that remembers FN by
 * order for this call only.
 */
#include "core/series/p1fn.hpp"

#include "core/coefficients/coefficients.hpp"

namespace quarrix {

bool P1FN(const std::int32_t& J, const double& A, const double& B, const double& C, const double& X,
          double& RES) {
    // Left uninitialised; an entry is meaningful only once its have_order flag is set.
    double value_of_order[fn_max_order + 1];
    bool have_order[fn_max_order + 1] = {};
    auto fn_once_per_order = [&](std::int32_t NN, double& FNV) {
        // Orders outside the arrays bypass them and are evaluated at each request.
        if (NN < 0 || NN > fn_max_order) {
            return FN(NN, A, B, C, X, FNV);
        }
        if (!have_order[NN]) {
            if (!FN(NN, A, B, C, X, value_of_order[NN])) {
                return false;
            }
            have_order[NN] = true;
        }
        FNV = value_of_order[NN];
        return true;
    };
    return p1fn_with(J, B, C, fn_once_per_order, RES);
}

}  // namespace quarrix
