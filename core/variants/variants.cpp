/*
 * Gathers the scalar and the lane evaluations in one constant table and chooses among its entries.
 * The scalar functions adapt the generic templates to the signatures that the lane functions have,
 * so that a caller can use any entry alike. Selection goes from the order M to the scalar tables
 * or to the widest entry whose required features are active; variant_of then turns the chosen
 * value into its entry.
 */
#include "core/variants/variants.hpp"

#include "core/coefficients/coefficients_scalar.hpp"
#include "core/series/series.hpp"
#include "core/variants/cpu_features.hpp"
#include "core/variants/lane_functions.hpp"

namespace quarrix {

namespace {

void series_coefficients_scalar(std::int32_t M, double A, double B, double C, double X, double* Q) {
    generic::series_coefficients(series_binary64_constants(), M, A, B, C, X, Q);
}

void series_coefficient_pairs_scalar(std::int32_t M, const double* A, const double* B, const double* C, double X,
                                     double* Q1, double* Q2) {
    series_coefficients_scalar(M, A[0], B[0], C[0], X, Q1);
    series_coefficients_scalar(M, A[1], B[1], C[1], X, Q2);
}

double product_of_coefficients_scalar(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    return generic::product_of_coefficients(N, A, B, C, X);
}

double product_of_others_scalar(std::int32_t N, const double* A, const double* B, const double* C, double X,
                                std::int32_t K1, std::int32_t K2) {
    return generic::product_of_others(N, A, B, C, X, K1, K2);
}

// Each component has its own X, so the terms are independent; a count of zero or less writes
// nothing.
void coefficient_stream_scalar(std::int32_t count, const double* A, const double* B, const double* C,
                               const double* X, double* P) {
    for (std::int32_t k = 0; k < count; ++k) {
        P[k] = generic::zero_order_coefficient(sqrt2pi_placement::after_product, A[k], B[k], C[k], X[k]);
    }
}

// The order matters: active_series_variant keeps the last match, so lanes must ascend, and
// variant_of falls back on index 1, which must stay SSE2.
constexpr variant_entry table[] = {
    {series_variant::scalar_tables, "scalar", 1, 0, series_coefficients_scalar, series_coefficient_pairs_scalar,
     product_of_coefficients_scalar, product_of_others_scalar, coefficient_stream_scalar},
    {series_variant::sse2_lanes, "sse2", 2, 0, series_coefficients_sse2, series_coefficient_pairs_sse2,
     product_of_coefficients_sse2, product_of_others_sse2, coefficient_stream_sse2},
#if defined(__x86_64__) || defined(__i386__)
    {series_variant::avx2_lanes, "avx2", 4, feature_avx2, series_coefficients_avx2, series_coefficient_pairs_avx2,
     product_of_coefficients_avx2, product_of_others_avx2, coefficient_stream_avx2},
    {series_variant::avx512_lanes, "avx512", 8, feature_avx512, series_coefficients_avx512,
     series_coefficient_pairs_avx512, product_of_coefficients_avx512, product_of_others_avx512,
     coefficient_stream_avx512},
#endif
};

// Below order 4 the lanes' set-up (padding, the recurrences' groups) costs
// more than their sums save: the scalar tables run there (measured side
// by side in benchmarks/dll_rout_benchmark.cpp).
constexpr std::int32_t lanes_from_order = 4;

}  // namespace

std::span<const variant_entry> variant_table() { return table; }

const variant_entry& variant_of(series_variant variant) {
    for (const variant_entry& entry : table) {
        if (entry.variant == variant) {
            return entry;
        }
    }
    return table[1];  // a variant this build lacks (AVX2 on 32-bit x86): SSE2
}

// Tests what the machine supports, not what is active: a variant that QUARRIX_ISA turns down still
// counts as runnable here.
bool variant_runnable(const variant_entry& entry) {
    return (supported_cpu_features() & entry.required_features) == entry.required_features;
}

// With AVX2 and FMA active the features are 2 | 1 = 3: the avx2 entry needs 2 and matches, avx512
// needs 4 and does not, so avx2_lanes is returned. With no features the result is sse2_lanes,
// never the scalar entry, which has one lane.
series_variant active_series_variant() {
    const int features = active_cpu_features();
    series_variant widest = series_variant::sse2_lanes;
    for (const variant_entry& entry : table) {
        if (entry.lanes > 1 && (features & entry.required_features) == entry.required_features) {
            widest = entry.variant;
        }
    }
    return widest;
}

// M = 3 gives the scalar tables on every processor; M = 4 is the first order to take the lanes.
series_variant series_variant_for(std::int32_t M) {
    return M < lanes_from_order ? series_variant::scalar_tables : active_series_variant();
}

const char* series_variant_name(series_variant variant) { return variant_of(variant).name; }

}  // namespace quarrix
