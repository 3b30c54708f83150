/*
 * Copies the generated binary64 tables at compile time into the constants structure that the
 * generic series evaluation takes, and evaluates coefficients with it. The static assertions first
 * tie the tables' extents to the generic code's. One constexpr copy then serves both the accessor
 * and SERIES_COEFFICIENTS.
 */
#include "quarrix/core/series_fast.hpp"

#include "quarrix/core/series_generic.hpp"

namespace quarrix {

namespace {

#include "series_tables.inc"

static_assert(TABLE_MAX_J == SERIES_MAX_ORDER, "the constant tables must cover every order");
static_assert(sizeof DSUM_VALUES / sizeof DSUM_VALUES[0] == generic::SERIES_DSUM_COUNT, "one DSUM per triple");

// The generated tables in the form the generic evaluation reads them.
constexpr generic::SeriesConstants<double> make_binary64_constants() {
    // Value-initialised, so an element that no loop below sets is zero; a constexpr result may not
    // hold indeterminate values.
    generic::SeriesConstants<double> k{};
    constexpr int MAX_P = 2 * SERIES_MAX_ORDER;
    for (int n = 0; n <= MAX_P; ++n) {
        k.FACTORIAL[n] = FACTORIAL[n];
        k.HALF_BINOMIAL[n] = HALF_BINOMIAL[n];
        for (int t = 0; t <= SERIES_MAX_ORDER; ++t) {
            k.HPROD[n][t] = HPROD[n][t];
            k.CPROD_BINOMIAL[n][t] = CPROD_BINOMIAL[n][t];
        }
        for (int m = 0; m <= MAX_P; ++m) {
            k.DSUM_OFFSET[n][m] = DSUM_OFFSET[n][m];
        }
    }
    for (int nn = 0; nn <= MAX_P + 1; ++nn) {
        for (int kk = 0; kk <= MAX_P + 1; ++kk) {
            k.FN_BINOMIAL_TABLE[nn][kk] = FN_BINOMIAL_TABLE[nn][kk];
        }
    }
    for (int i = 0; i < generic::SERIES_DSUM_COUNT; ++i) {
        k.DSUM_VALUES[i] = DSUM_VALUES[i];
    }
    return k;
}

// Being constexpr, it needs no initialiser at start-up, and the reference handed out below stays
// valid for the whole program.
constexpr generic::SeriesConstants<double> BINARY64_CONSTANTS = make_binary64_constants();

}  // namespace

const generic::SeriesConstants<double>& SERIES_BINARY64_CONSTANTS() { return BINARY64_CONSTANTS; }

void SERIES_COEFFICIENTS(std::int32_t M, double A, double B, double C, double X, double* Q) {
    generic::series_coefficients(BINARY64_CONSTANTS, M, A, B, C, X, Q);
}

}  // namespace quarrix
