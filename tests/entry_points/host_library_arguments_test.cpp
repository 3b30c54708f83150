// The arguments of our own host libraries (Quarrix_math, Quarrix_batch)
// beyond the index rule: a NULL pointer the call would follow is a status,
// never a crash; RES overlapping a batch's inputs is refused, never
// computed from values earlier evaluations wrote; and a gradient covers
// every component DLL_ROUT reads, K1 and K2 beyond N included, with arrays
// of exactly that many entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quarrix/quarrix_batch.h"
#include "quarrix/quarrix_index_rule.h"
#include "quarrix/quarrix_math.h"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;
using quarrix::test::Library;

// Three components, A, B and C held apart. The interleaved rows in the tests below repeat these
// numbers in the order A, B, C per component, so the separate and the packed entry points are
// handed the same set.
const double A3[] = {0.7, 1.5, 0.3}, B3[] = {1.3, 0.8, 0.6}, C3[] = {0.4, 2.0, 0.9};

// Each row of the table passes valid arguments except for one NULL, so a wrong status points at
// the one pointer whose check failed. Keep that when adding a row: with two NULLs, the check of
// either one would satisfy the expectation.
TEST(HostLibraries, MathematicsRefusesNullPointersWithAStatus) {
    quarrix_math_certified_result certified{};
    quarrix_math_result plain{};
    // One entry per component for N = 3. The gradient rows expect a refusal, so d can stand in for
    // all three output arrays, and nothing here reads d, dx or dw afterwards.
    quarrix_math_derivative d[3], dx, dw;
    double value = 0.0, bound = 0.0;
    // The by-reference entry points take addresses, so these arguments need named variables; the
    // other rows pass the same 3, 2, 1, 3 as literals.
    const std::int32_t n = 3, m = 2, k1 = 1, k2 = 3, parameter = QUARRIX_MATH_WITH_RESPECT_TO_A, component = 1;
    const double w = 1.5, x = 2.0;
    // A batch of one evaluation needs a single size, a single set and a single X, which is why the
    // steps that follow those pointers in the calls are 0.
    const std::int32_t sizes[] = {3};
    const double rows[] = {0.7, 1.3, 0.4, 1.5, 0.8, 2.0, 0.3, 0.6, 0.9};
    struct row {
        const char* what;
        // The lambdas capture by reference, so the variables above must outlive the table.
        std::function<int()> call;
    };
    const row table[] = {
        {"certify rout12, no result", [&] { return quarrix_math_certify_dll_rout12(3, A3, B3, C3, x, nullptr); }},
        {"certify rout12, no A", [&] { return quarrix_math_certify_dll_rout12(3, nullptr, B3, C3, x, &certified); }},
        {"certify rout, no C", [&] { return quarrix_math_certify_dll_rout(3, A3, B3, nullptr, w, x, 2, 1, 3, &certified); }},
        {"evaluate rout, no result", [&] { return quarrix_math_evaluate_dll_rout(3, A3, B3, C3, w, x, 2, 1, 3, nullptr); }},
        {"evaluate rout12, no B", [&] { return quarrix_math_evaluate_dll_rout12(3, A3, nullptr, C3, x, &plain); }},
        {"rout12, no bound", [&] { return quarrix_math_dll_rout12(3, A3, B3, C3, x, &value, nullptr); }},
        {"rout, no value", [&] { return quarrix_math_dll_rout(3, A3, B3, C3, w, x, 2, 1, 3, nullptr, &bound); }},
        {"rout12 many, no sizes", [&] { return quarrix_math_rout12_many(1, nullptr, 0, rows, 0, &x, 0, &value, &bound); }},
        {"rout12 many, no sets", [&] { return quarrix_math_rout12_many(1, sizes, 0, nullptr, 0, &x, 0, &value, &bound); }},
        {"rout many, no W", [&] { return quarrix_math_rout_many(1, sizes, 0, rows, 0, nullptr, 0, &x, 0, 2, 1, 3, &value, &bound); }},
        {"by reference rout12, no N", [&] { return quarrix_math_by_reference_rout12(nullptr, A3, B3, C3, &x, &value, &bound); }},
        {"by reference rout, no K2", [&] { return quarrix_math_by_reference_rout(&n, A3, B3, C3, &w, &x, &m, &k1, nullptr, &value, &bound); }},
        {"gradient rout12, no d_x", [&] { return quarrix_math_gradient_dll_rout12(3, A3, B3, C3, x, &certified, d, d, d, nullptr); }},
        {"gradient rout, no d_b", [&] { return quarrix_math_gradient_dll_rout(3, A3, B3, C3, w, x, 2, 1, 3, &certified, d, nullptr, d, &dx, &dw); }},
        {"gradient rout, no d_w", [&] { return quarrix_math_gradient_dll_rout(3, A3, B3, C3, w, x, 2, 1, 3, &certified, d, d, d, &dx, nullptr); }},
        {"derivative by reference, no component", [&] { return quarrix_math_by_reference_rout_derivative(&n, A3, B3, C3, &w, &x, &m, &k1, &k2, &parameter, nullptr, &value, &bound); }},
        {"rout12 derivative by reference, no value", [&] { return quarrix_math_by_reference_rout12_derivative(&n, A3, B3, C3, &x, &parameter, &component, nullptr, &bound); }},
    };
    for (const row& r : table) {
        EXPECT_EQ(r.call(), QUARRIX_MATH_NULL_POINTER) << r.what;
    }
    // The exact wording is pinned, so rewording the status text means changing this line too.
    EXPECT_STREQ(quarrix_math_status_text(QUARRIX_MATH_NULL_POINTER), "a null pointer where the call reads or writes");
    // What is not read may be NULL: no components, or M < 0 with N = 0.
    EXPECT_EQ(quarrix_math_certify_dll_rout12(0, nullptr, nullptr, nullptr, x, &certified), QUARRIX_MATH_OK);
    // With no components the result is an empty product, exactly 1, hence the comparison without a
    // tolerance.
    EXPECT_EQ(certified.value, 1.0);
    // K1 = K2 = 0 lies outside 1..101, yet the call succeeds: with M < 0 the two indexes are not
    // looked at.
    EXPECT_EQ(quarrix_math_certify_dll_rout(0, nullptr, nullptr, nullptr, w, x, -1, 0, 0, &certified), QUARRIX_MATH_OK);
    // A count of zero evaluations leaves nothing to read or write, so even the output pointers may
    // be NULL.
    EXPECT_EQ(quarrix_math_rout12_many(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), QUARRIX_MATH_OK);
}

// Arrays of exactly ENTRIES elements on the heap, so that AddressSanitizer
// sees a read beyond them.
struct exact_arrays {
    std::unique_ptr<double[]> a, b, c;
    // Splits interleaved rows into three arrays of rows.size() / 3 entries: twelve numbers give
    // four entries each. The length should be a multiple of 3, since left-over numbers are
    // dropped.
    explicit exact_arrays(const std::vector<double>& rows)
        : a(new double[rows.size() / 3]), b(new double[rows.size() / 3]), c(new double[rows.size() / 3]) {
        // For i = 3 this takes rows[9], rows[10] and rows[11] as A, B and C of component 4.
        for (std::size_t i = 0; i < rows.size() / 3; ++i) {
            a[i] = rows[3 * i];
            b[i] = rows[3 * i + 1];
            c[i] = rows[3 * i + 2];
        }
    }
};

TEST(HostLibraries, AGradientCoversSingledOutComponentsBeyondN) {
    // N = 2 with K1 = 4, K2 = 1: components 1, 2 and 4 are read (3 is not),
    // so the arrays hold four entries.  The same mathematics with component
    // 4 moved to place 3: N = 3, K1 = 3, K2 = 1.
    const std::vector<double> beyond_rows = {0.7, 1.3, 0.4, 1.5, 0.8, 2.0, 9.0, 9.0, 9.0, 0.3, 0.6, 0.9};
    // The 9.0 row is left out here, so index 3 of the first layout corresponds to index 2 of this
    // one.
    const std::vector<double> moved_rows = {0.7, 1.3, 0.4, 1.5, 0.8, 2.0, 0.3, 0.6, 0.9};
    // K1 = 4 decides the count, being larger than N = 2 and K2 = 1. The arrays below hold exactly
    // this many entries, so a different answer has to stop the test.
    ASSERT_EQ(quarrix_rout_entries_read(2, 2, 4, 1), 4);
    // With M < 0 neither K1 nor K2 is read, and only the N = 2 ordinary components count.
    ASSERT_EQ(quarrix_rout_entries_read(2, -1, 4, 1), 2);
    const exact_arrays beyond(beyond_rows), moved(moved_rows);
    const std::int32_t entries = quarrix_rout_entries_read(2, 2, 4, 1);
    std::vector<quarrix_math_derivative> da(entries), db(entries), dc(entries);
    std::vector<quarrix_math_derivative> ma(3), mb(3), mc(3);
    quarrix_math_certified_result value{}, moved_value{};
    quarrix_math_derivative dx, dw, mx, mw;
    ASSERT_EQ(quarrix_math_gradient_dll_rout(2, beyond.a.get(), beyond.b.get(), beyond.c.get(), 1.5, 2.0, 2, 4, 1,
                                             &value, da.data(), db.data(), dc.data(), &dx, &dw),
              QUARRIX_MATH_OK);
    ASSERT_EQ(quarrix_math_gradient_dll_rout(3, moved.a.get(), moved.b.get(), moved.c.get(), 1.5, 2.0, 2, 3, 1,
                                             &moved_value, ma.data(), mb.data(), mc.data(), &mx, &mw),
              QUARRIX_MATH_OK);
    // The bounds are relative, so their sum is scaled by the value: for 2.0 with bounds of 1e-15
    // each, a difference up to about 4e-15 passes. The tiny constant only matters near zero. The
    // finite check is needed because an infinite p.value would make both sides infinite and the
    // comparison true.
    const auto agree = [](const quarrix_math_derivative& p, const quarrix_math_derivative& q) {
        return std::isfinite(p.value) && std::fabs(p.value - q.value) <= (p.bound + q.bound) * std::fabs(p.value) +
                                                                          1e-300;
    };
    // Component 4 in one layout against component 3 in the other, the one beyond N.
    EXPECT_TRUE(agree(da[3], ma[2]) && agree(db[3], mb[2]) && agree(dc[3], mc[2]));
    EXPECT_TRUE(agree(da[0], ma[0]) && agree(db[1], mb[1]) && agree(dx, mx) && agree(dw, mw));
    // Component 3 is not read: its derivative is 0, exactly.
    EXPECT_EQ(da[2].value, 0.0);
    EXPECT_EQ(da[2].bound, 0.0);
    // The derivative asked for by reference, with respect to A(4).
    const std::int32_t n = 2, m = 2, k1 = 4, k2 = 1, parameter = QUARRIX_MATH_WITH_RESPECT_TO_A, component = 4;
    // The same W and X as in the gradient call, without which the bitwise comparison below could
    // not hold.
    const double w = 1.5, x = 2.0;
    double by_reference = 0.0, bound = 0.0;
    ASSERT_EQ(quarrix_math_by_reference_rout_derivative(&n, beyond.a.get(), beyond.b.get(), beyond.c.get(), &w, &x,
                                                        &m, &k1, &k2, &parameter, &component, &by_reference, &bound),
              QUARRIX_MATH_OK);
    // Components are numbered from 1, so component 4 is da[3]. Both routes must give identical
    // bits, not just values within their bounds.
    EXPECT_EQ(bits_of(by_reference), bits_of(da[3].value));
}

TEST(HostLibraries, BatchRefusesNullPointersAndOverlapWithAStatus) {
    Library library1_2{QUARRIX1_2_LIBRARY};
    Library library1_3{QUARRIX1_3_LIBRARY};
    DllRout12Fn* dll_rout12 = library1_2.routine<DllRout12Fn>("DLL_ROUT12");
    DllRoutFn* dll_rout = library1_3.routine<DllRoutFn>("DLL_ROUT");
    const std::int32_t sizes[] = {1};
    const double set[] = {0.7, 1.3, 0.4};
    // A marker for RES; comparing its bits shows whether an element was written.
    constexpr double untouched = -7.25;
    // X has nine elements for eight evaluations so that RES starting at x.data() + 1 still ends
    // inside the array. In the row with RES over the set, x[0] to x[2] serve as the one component
    // and RES is x[2], its C, while X is x[8], clear of both.
    std::vector<double> x(9, 2.0), res(8, untouched);
    std::vector<double> w(8, 1.5);
    struct row {
        const char* what;
        int expected;
        std::function<int()> call;
    };
    // A step of 0 makes all eight evaluations share one size and one set, while a step of 1 moves
    // through X, W and RES. The last row shows that a count of 0 is accepted even without a
    // routine.
    const row table[] = {
        {"rout12, no routine", QUARRIX_BATCH_NULL_POINTER,
         [&] { return quarrix_rout12_many(nullptr, 8, sizes, 0, set, 0, x.data(), 1, res.data(), 1); }},
        {"rout12, no X", QUARRIX_BATCH_NULL_POINTER,
         [&] { return quarrix_rout12_many(dll_rout12, 8, sizes, 0, set, 0, nullptr, 1, res.data(), 1); }},
        {"rout, no W", QUARRIX_BATCH_NULL_POINTER,
         [&] { return quarrix_rout_many(dll_rout, 8, sizes, 0, set, 0, nullptr, 1, x.data(), 1, 0, 1, 1, res.data(), 1); }},
        {"lanes, no sets", QUARRIX_BATCH_NULL_POINTER,
         [&] { return quarrix_rout12_many_in_lanes(8, sizes, 0, nullptr, 0, x.data(), 1, res.data(), 1); }},
        {"lanes, no RES", QUARRIX_BATCH_NULL_POINTER,
         [&] { return quarrix_rout12_many_in_lanes(8, sizes, 0, set, 0, x.data(), 1, nullptr, 1); }},
        // RES one element into X: each evaluation would read what the one
        // before it wrote (the two loops read and write in different orders).
        {"rout12, RES in X", QUARRIX_BATCH_OVERLAP,
         [&] { return quarrix_rout12_many(dll_rout12, 8, sizes, 0, set, 0, x.data(), 1, x.data() + 1, 1); }},
        {"lanes, RES in X", QUARRIX_BATCH_OVERLAP,
         [&] { return quarrix_rout12_many_in_lanes(8, sizes, 0, set, 0, x.data(), 1, x.data() + 1, 1); }},
        {"rout, RES is W", QUARRIX_BATCH_OVERLAP,
         [&] { return quarrix_rout_many(dll_rout, 8, sizes, 0, set, 0, w.data(), 1, x.data(), 1, 0, 1, 1, w.data(), 1); }},
        {"rout12, RES over the set", QUARRIX_BATCH_OVERLAP,
         [&] { return quarrix_rout12_many(dll_rout12, 1, sizes, 0, x.data(), 0, &x[8], 0, x.data() + 2, 1); }},
        {"rout12, RES apart", QUARRIX_BATCH_OK,
         [&] { return quarrix_rout12_many(dll_rout12, 8, sizes, 0, set, 0, x.data(), 1, res.data(), 1); }},
        {"nothing to do", QUARRIX_BATCH_OK, [&] { return quarrix_rout12_many(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
    };
    for (const row& r : table) {
        // Copied anew for each row, because the overlap rows aim RES at x or w themselves.
        const std::vector<double> x_before = x, w_before = w;
        // Refilled so that results from an earlier row cannot pass for, or hide, a write by this
        // one.
        std::fill(res.begin(), res.end(), untouched);
        EXPECT_EQ(r.call(), r.expected) << r.what;
        if (r.expected != QUARRIX_BATCH_OK) {
            EXPECT_EQ(x, x_before) << r.what;  // refused: nothing written
            EXPECT_EQ(w, w_before) << r.what;
            // The first element is the one a batch would write before any other, so it reveals a
            // refusal that came too late.
            EXPECT_EQ(bits_of(res[0]), bits_of(untouched)) << r.what;
        } else if (std::string(r.what) == "rout12, RES apart") {
            // The last of the eight results, so the batch must have run to its end. The row with
            // nothing to do has only its status checked.
            EXPECT_NE(bits_of(res[7]), bits_of(untouched)) << r.what;
        }
    }
}

}  // namespace
