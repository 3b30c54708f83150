/*
 * Packs the components of many evaluations into one flat batch, computes all their coefficients in
 * a single stream call, then multiplies each evaluation's coefficients into its own result. The
 * driver loop fills the batch and flushes it whenever the next evaluation might not fit, and once
 * more at the end for the remainder.
 */
#include "rout12_in_lanes.hpp"

#include "core/coefficients/coefficients.hpp"
#include "core/numbers/canonical_nan.hpp"
#include "core/variants/variants.hpp"
#include "index_check.hpp"

namespace quarrix::batch {

namespace {

// The components of the evaluations gathered so far, flat, each with its
// evaluation's X, and where each evaluation's components begin.
struct gathered {
    double A[coefficient_stream_capacity], B[coefficient_stream_capacity], C[coefficient_stream_capacity];
    double X[coefficient_stream_capacity], P[coefficient_stream_capacity];
    struct evaluation {
        std::int64_t index;
        // Sizes 2, 0 and 3 gathered in turn give first = 0, 2, 2 and leave components at 5.
        std::int32_t first, count;
    } evaluations[coefficient_stream_capacity];
    std::int32_t components = 0;
    std::int32_t pending = 0;
};

// Every gathered evaluation's coefficients, then its product
// ((1.0 P(1)) P(2)) ... P(N) in the single call's order.
void finish(gathered& g, const variant_entry& variant, double* res, std::int64_t res_stride) {
    variant.coefficient_stream(g.components, g.A, g.B, g.C, g.X, g.P);
    for (std::int32_t e = 0; e < g.pending; ++e) {
        const gathered::evaluation& one = g.evaluations[e];
        double PROD = 1;
        for (std::int32_t j = 0; j < one.count; ++j) {
            PROD = PROD * g.P[one.first + j];
        }
        // The stored index is needed because skipped evaluations make e differ from the caller's
        // position.
        res[one.index * res_stride] = canonical_result(PROD);
    }
    g.components = 0;
    g.pending = 0;
}

}  // namespace

void rout12_products(std::int64_t count, const std::int32_t* n, std::int64_t n_stride, const double* sets,
                     std::int64_t set_stride, const double* x, std::int64_t x_stride, double* res,
                     std::int64_t res_stride) {
    const variant_entry& variant = variant_of(active_series_variant());
    gathered g;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t N = n[i * n_stride];
        if (!dll::dll_rout12_indexes_valid(N)) {
            continue;  // reported; RES not written
        }
        // N of zero or less adds no components but still takes an evaluation slot, so its product
        // stays at the starting 1.
        const std::int32_t components = N > 0 ? N : 0;
        // Flushing before the copy keeps an evaluation whole within one batch, as finish needs;
        // the pending test matters because empty evaluations use slots without using component
        // room.
        if (g.components + components > coefficient_stream_capacity || g.pending == coefficient_stream_capacity) {
            finish(g, variant, res, res_stride);
        }
        const double* set = sets + i * set_stride;
        for (std::int32_t j = 0; j < components; ++j) {
            g.A[g.components + j] = set[3 * j];
            g.B[g.components + j] = set[3 * j + 1];
            g.C[g.components + j] = set[3 * j + 2];
            g.X[g.components + j] = x[i * x_stride];
        }
        g.evaluations[g.pending++] = {i, g.components, components};
        g.components += components;
    }
    finish(g, variant, res, res_stride);
}

}  // namespace quarrix::batch
