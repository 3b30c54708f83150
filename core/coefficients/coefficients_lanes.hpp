// The zero-order coefficients P0 of several components at once, in vector
// lanes (core/simd/simd_vector.hpp), each lane given exactly the
// binary64 operations of zero_order_coefficient in their order:
//   S0 = (B^2) X, Z = ((sqrt(A) 4) sqrt(C)) / S0, and then one of
//   - 0 <= Z < 3.75:  V = (poly_small((Z/3.75)^2) Z) / e^Z,
//   - 3.75 <= Z <= 10: V = ((e^Z / sqrt(Z)) poly_large(3.75/Z)) / e^Z,
//   - 10 < Z < inf:    T = the 12-term expansion of order 1,
// with e^Z by the exponential's quick path in lanes (a lane the rounding
// test does not certify takes the scalar exponential: either way the
// correctly rounded value).  A block of lanes whose arguments do not all
// fall in one of these ranges (or are special: negative, infinite, NaN)
// takes the scalar coefficient lane by lane.  The products then multiply
// in their stated order, one after the other.
//
// Compiled once per instruction set, like every lane header.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/bessel/bessel_lanes.hpp"
#include "core/bessel/bessel_scalar.hpp"
#include "core/coefficients/coefficients.hpp"
#include "core/coefficients/coefficients_scalar.hpp"
#include "core/exp/exp.hpp"
#include "core/exp/exp_lanes.hpp"
#include "core/numbers/sqrt.hpp"
#include "core/simd/simd_vector.hpp"

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

enum class argument_range { small, medium, expansion, mixed };

// The range of one argument, without a branch (the ranges of a stream's
// entries follow no pattern a branch predictor could learn): mixed for a
// special one (negative, infinite, NaN).
inline int range_index_of(double z) {
    const int small = z >= 0.0 && z < generic::seam;
    const int medium = z >= generic::seam && z <= generic::asymptotic_switch;
    const int expansion = z > generic::asymptotic_switch && z - z == 0.0;
    static_assert(static_cast<int>(argument_range::small) == 0 && static_cast<int>(argument_range::medium) == 1 &&
                  static_cast<int>(argument_range::expansion) == 2 && static_cast<int>(argument_range::mixed) == 3);
    return 3 - 3 * small - 2 * medium - expansion;  // at most one holds
}

// The range every lane of Z lies in, or mixed.
template <int Lanes>
argument_range range_of(vec<Lanes> Z) {
    const int first = range_index_of(lane_of<Lanes>(Z, 0));
    for (int lane = 1; lane < Lanes; ++lane) {
        if (range_index_of(lane_of<Lanes>(Z, lane)) != first) {
            return argument_range::mixed;
        }
    }
    return static_cast<argument_range>(first);
}

// The coefficients of a block whose arguments all lie in RANGE (not
// mixed), from its SQC = sqrt(C), S0 = (B B) X and Z.
template <int Lanes>
[[gnu::always_inline]] inline vec<Lanes> coefficients_in_range(sqrt2pi_placement placement, argument_range range,
                                                              vec<Lanes> Z, vec<Lanes> SQC, vec<Lanes> S0) {
    const double ROOT2PI = generic::root_two_pi_binary64;
    const vec<Lanes> ROOTS0 = square_root<Lanes>(S0);
    if (range == argument_range::expansion) {
        return ((SQC * scaled_bessel_one_expansion<Lanes>(Z)) * 2.0) / ROOTS0;
    }
    const vec<Lanes> V = modified_bessel_one<Lanes>(exp_detail::quick_constants(), Z, range == argument_range::small);
    if (placement == sqrt2pi_placement::after_product) {
        return (ROOT2PI * ((SQC * V) * 2.0)) / ROOTS0;
    }
    return ((SQC * (ROOT2PI * V)) * 2.0) / ROOTS0;
}

// P[i] = zero_order_coefficient(PLACEMENT, A[i], B[i], C[i], X) for
// i = 0 .. USED - 1 (the caller passes the block's first elements, A, B
// and C also as the lanes a, b, c).  A block of fewer components than
// lanes is padded with copies of its last one: a copy falls in that component's range, so the block takes the lane
// path exactly when its components alone would.  P has room for all Lanes
// values: the copies' results land beyond the components' and are left
// there (one wide store, which the products' narrow loads read at once;
// copying only the first lanes out would stall them).  A block of mixed
// ranges computes its components one at a time.
template <int Lanes>
[[gnu::always_inline]] inline void coefficient_block_of(sqrt2pi_placement placement, vec<Lanes> a, vec<Lanes> b,
                                                        vec<Lanes> c, const double* A, const double* B,
                                                        const double* C, double X, double* P, int used) {
    const vec<Lanes> S0 = (b * b) * X;
    const vec<Lanes> SQC = square_root<Lanes>(c);
    const vec<Lanes> Z = ((square_root<Lanes>(a) * 4.0) * SQC) / S0;
    const argument_range range = range_of<Lanes>(Z);
    if (range == argument_range::mixed) {
        for (int lane = 0; lane < used; ++lane) {
            P[lane] = generic::zero_order_coefficient(placement, A[lane], B[lane], C[lane], X);
        }
        return;
    }
    store<Lanes>(P, coefficients_in_range<Lanes>(placement, range, Z, SQC, S0));
}

// A whole block.  Inlined by force: with three callers GCC keeps it out of
// the loop over the blocks, which costs whole blocks 5 to 15 %.
template <int Lanes>
[[gnu::always_inline]] inline void coefficient_block(sqrt2pi_placement placement, const double* A, const double* B,
                                                     const double* C, double X, double* P) {
    coefficient_block_of<Lanes>(placement, load<Lanes>(A), load<Lanes>(B), load<Lanes>(C), A, B, C, X, P, Lanes);
}

// USED < Lanes components, padded.
template <int Lanes>
void padded_coefficient_block(sqrt2pi_placement placement, const double* A, const double* B, const double* C,
                              double X, double* P, int used) {
    coefficient_block_of<Lanes>(placement, load_padded<Lanes>(A, used), load_padded<Lanes>(B, used),
                                load_padded<Lanes>(C, used), A, B, C, X, P, used);
}

// P[i] for i = 0 .. N - 1, N <= 101: whole blocks in lanes, then what is
// left (up to Lanes - 1 components) in the narrowest block that holds it,
// padded; a single one left over takes the scalar coefficient.  P has
// room for coefficient_room values.
inline constexpr int coefficient_room = max_components + most_lanes;

template <int Lanes>
void zero_order_coefficients(sqrt2pi_placement placement, std::int32_t N, const double* A, const double* B,
                             const double* C, double X, double* P) {
    std::int32_t i = 0;
    for (; i + Lanes <= N; i += Lanes) {
        coefficient_block<Lanes>(placement, A + i, B + i, C + i, X, P + i);
    }
    const std::int32_t left = N - i;  // below Lanes
    if (left == 1) {
        P[i] = generic::zero_order_coefficient(placement, A[i], B[i], C[i], X);
    } else if (left == 2) {
        coefficient_block<2>(placement, A + i, B + i, C + i, X, P + i);
    } else if constexpr (Lanes >= 4) {
        if (left == 3) {
            padded_coefficient_block<4>(placement, A + i, B + i, C + i, X, P + i, left);
        } else if (left == 4) {
            coefficient_block<4>(placement, A + i, B + i, C + i, X, P + i);
        } else if (left > 4) {
            padded_coefficient_block<Lanes>(placement, A + i, B + i, C + i, X, P + i, left);
        }
    }
}

// DLL_ROUT12's product ((1.0 P(1)) P(2)) ... P(N).
template <int Lanes>
double product_of_coefficients(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    if (N < 2) {
        return generic::product_of_coefficients(N, A, B, C, X);  // no whole block: no table either
    }
    double P[coefficient_room];
    zero_order_coefficients<Lanes>(sqrt2pi_placement::after_product, N, A, B, C, X, P);
    double PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        PROD = PROD * P[I - 1];
    }
    return PROD;
}

// DLL_ROUT's phases 1 and 2: the product of every P0 but K1's and K2's.
template <int Lanes>
double product_of_others(std::int32_t N, const double* A, const double* B, const double* C, double X,
                         std::int32_t K1, std::int32_t K2) {
    double P0[coefficient_room];
    zero_order_coefficients<Lanes>(sqrt2pi_placement::in_scaled_value, N, A, B, C, X, P0);
    double PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        if (I != K1 && I != K2) {
            PROD = PROD * P0[I - 1];
        }
    }
    return PROD;
}

// ---------------------------------------------------- many evaluations

// The arguments of one range, gathered in the order they came, with where
// each came from.
struct range_queue {
    double Z[coefficient_stream_capacity + most_lanes];
    double SQC[coefficient_stream_capacity + most_lanes];
    double S0[coefficient_stream_capacity + most_lanes];
    std::int32_t from[coefficient_stream_capacity];
    std::int32_t count;
};

// P[k] = zero_order_coefficient(after_product, A[k], B[k], C[k], X[k]) for
// k < COUNT <= coefficient_stream_capacity, entries of any number of
// evaluations side by side.  First S0, SQC and Z of all of them in lanes
// (each lane's own X), then each entry queued by the range of its Z, and
// every queue's coefficients in whole lanes (its tail padded as a block's),
// so that entries of mixed ranges still share blocks; special arguments
// take the scalar coefficient.  Every value gets the operations of the
// single coefficient in their order, and so its bits.
template <int Lanes>
void coefficient_stream(std::int32_t count, const double* A, const double* B, const double* C, const double* X,
                        double* P) {
    range_queue queues[4];  // small, medium, expansion, and the special arguments
    for (range_queue& q : queues) {
        q.count = 0;
    }
    for (std::int32_t k = 0; k < count; k += Lanes) {
        const int used = count - k < Lanes ? static_cast<int>(count - k) : Lanes;
        const vec<Lanes> b = load_padded<Lanes>(B + k, used);
        const vec<Lanes> S0 = (b * b) * load_padded<Lanes>(X + k, used);
        const vec<Lanes> SQC = square_root<Lanes>(load_padded<Lanes>(C + k, used));
        const vec<Lanes> Z = ((square_root<Lanes>(load_padded<Lanes>(A + k, used)) * 4.0) * SQC) / S0;
        for (int lane = 0; lane < used; ++lane) {
            range_queue& q = queues[range_index_of(lane_of<Lanes>(Z, lane))];
            q.Z[q.count] = lane_of<Lanes>(Z, lane);
            q.SQC[q.count] = lane_of<Lanes>(SQC, lane);
            q.S0[q.count] = lane_of<Lanes>(S0, lane);
            q.from[q.count] = k + lane;
            ++q.count;
        }
    }
    const range_queue& special = queues[static_cast<int>(argument_range::mixed)];
    for (std::int32_t k = 0; k < special.count; ++k) {
        const std::int32_t e = special.from[k];
        P[e] = generic::zero_order_coefficient(sqrt2pi_placement::after_product, A[e], B[e], C[e], X[e]);
    }
    for (int range = 0; range < 3; ++range) {
        const range_queue& q = queues[range];
        for (std::int32_t k = 0; k < q.count; k += Lanes) {
            const int used = q.count - k < Lanes ? static_cast<int>(q.count - k) : Lanes;
            double values[Lanes];
            store<Lanes>(values, coefficients_in_range<Lanes>(
                                     sqrt2pi_placement::after_product, static_cast<argument_range>(range),
                                     load_padded<Lanes>(q.Z + k, used), load_padded<Lanes>(q.SQC + k, used),
                                     load_padded<Lanes>(q.S0 + k, used)));
            for (int lane = 0; lane < used; ++lane) {
                P[q.from[k + lane]] = values[lane];
            }
        }
    }
}

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
