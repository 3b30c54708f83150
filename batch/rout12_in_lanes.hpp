// DLL_ROUT12 for many evaluations with the routine's own arithmetic: the
// components of many evaluations side by side in the widest lanes, so that
// a set of one component, or sets whose components fall in different
// ranges of the Bessel evaluation, still fill whole blocks.
#pragma once

#include <cstdint>

namespace quarrix::batch {

// Evaluation i < COUNT: N = n[i n_stride], component j's (A, B, C) at
// sets[i set_stride + 3 j ...], X = x[i x_stride], the result to
// res[i res_stride], with the bits of the single call.  An N above the
// index rule's bound is reported as the routine reports it and its result
// left unwritten.  Runs in the caller's floating-point environment, which
// must be the default one.
void rout12_products(std::int64_t count, const std::int32_t* n, std::int64_t n_stride, const double* sets,
                     std::int64_t set_stride, const double* x, std::int64_t x_stride, double* res,
                     std::int64_t res_stride);

}  // namespace quarrix::batch
