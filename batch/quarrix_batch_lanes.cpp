// quarrix_rout12_many_in_lanes (quarrix_batch.h): the evaluations run in
// the default floating-point environment, the caller's given back, as the
// routine's own export does; the work is in another translation unit, so
// that nothing of it moves across the scope's boundaries.
#include "quarrix/quarrix_batch.h"

#include "batch_arguments.h"
#include "floating_point_scope.hpp"
#include "rout12_in_lanes.hpp"

extern "C" int quarrix_rout12_many_in_lanes(int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                                            int64_t set_stride, const double* x, int64_t x_stride, double* res,
                                            int64_t res_stride) {
    const int problem =
        batch_arguments_problem(count, n, n_stride, sets, set_stride, nullptr, 0, 0, 0, x, x_stride, res, res_stride);
    if (problem != QUARRIX_BATCH_OK) {
        return problem;
    }
    const quarrix::dll::floating_point_scope scope;
    quarrix::batch::rout12_products(count, n, n_stride, sets, set_stride, x, x_stride, res, res_stride);
    return QUARRIX_BATCH_OK;
}
