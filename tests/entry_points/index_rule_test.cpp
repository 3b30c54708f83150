// The libraries' one index rule (quarrix_index_rule.h) as each library
// applies it: over a grid around every limit, DLL_ROUT and DLL_ROUT12 leave
// RES unwritten exactly where the rule finds a problem, and Quarrix_math
// returns that problem as its status, the same code for a call that breaks
// several rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "quarrix/quarrix_index_rule.h"
#include "quarrix/quarrix_math.h"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::capture_stderr;
using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;
using quarrix::test::Library;

constexpr double unwritten = -7.25;
constexpr std::int32_t sizes[] = {0, 1, 2, 100, 101, 102};
constexpr std::int32_t orders[] = {-5, -1, 0, 1, 20, 21, 1000};
constexpr std::int32_t indexes[] = {-3, 0, 1, 2, 101, 102};

struct component_arrays {
    std::array<double, 101> A{}, B{}, C{};
    component_arrays() {
        A.fill(0.7);
        B.fill(1.3);
        C.fill(0.4);
    }
};

TEST(IndexRule, EveryLibraryRefusesExactlyWhatTheRuleFinds) {
    Library library1_2{QUARRIX1_2_LIBRARY};
    Library library1_3{QUARRIX1_3_LIBRARY};
    DllRout12Fn* dll_rout12 = library1_2.routine<DllRout12Fn>("DLL_ROUT12");
    DllRoutFn* dll_rout = library1_3.routine<DllRoutFn>("DLL_ROUT");
    const component_arrays arrays;
    for (std::int32_t n : sizes) {
        for (std::int32_t m : orders) {
            for (std::int32_t k1 : indexes) {
                for (std::int32_t k2 : indexes) {
                    SCOPED_TRACE(testing::Message() << "N " << n << " M " << m << " K1 " << k1 << " K2 " << k2);
                    const int problem = quarrix_library_rout_index_problem(n, m, k1, k2);
                    // Small arguments keep the valid calls cheap; only whether
                    // RES is written matters here.
                    std::int32_t cheap_m = m > 2 && problem == QUARRIX_INDEX_VALID ? 2 : m;
                    double w = 1.0, x = 1.0, res = unwritten;
                    capture_stderr([&] {
                        std::int32_t nn = n, kk1 = k1, kk2 = k2;
                        dll_rout(&nn, arrays.A.data(), arrays.B.data(), arrays.C.data(), &w, &x, &cheap_m, &kk1,
                                 &kk2, &res);
                    });
                    EXPECT_EQ(problem != QUARRIX_INDEX_VALID, bits_of(res) == bits_of(unwritten));
                    quarrix_math_result r{unwritten, unwritten, 0};
                    const int status = problem == QUARRIX_INDEX_VALID
                                           ? QUARRIX_INDEX_VALID
                                           : quarrix_math_evaluate_dll_rout(n, arrays.A.data(), arrays.B.data(),
                                                                            arrays.C.data(), w, x, m, k1, k2, &r);
                    EXPECT_EQ(status, problem);
                }
            }
        }
        const int problem = quarrix_library_rout12_index_problem(n);
        double x = 1.0, res = unwritten;
        capture_stderr([&] {
            std::int32_t nn = n;
            dll_rout12(&nn, arrays.A.data(), arrays.B.data(), arrays.C.data(), &x, nullptr, &res);
        });
        EXPECT_EQ(problem != QUARRIX_INDEX_VALID, bits_of(res) == bits_of(unwritten));
        quarrix_math_result r{unwritten, unwritten, 0};
        EXPECT_EQ(quarrix_math_evaluate_dll_rout12(n, arrays.A.data(), arrays.B.data(), arrays.C.data(), x, &r),
                  problem);
        EXPECT_EQ(problem != QUARRIX_INDEX_VALID, r.bound == unwritten);
    }
}

// The order of the checks: N first, then K1, K2, and M last, as the
// routine's phases meet them.
TEST(IndexRule, ACallThatBreaksSeveralRulesGetsTheFirstInPhaseOrder) {
    struct row {
        std::int32_t n, m, k1, k2;
        int problem;
    };
    const row table[] = {
        {102, 21, 0, 0, QUARRIX_TOO_MANY_COMPONENTS},
        {3, 21, 0, 102, QUARRIX_K1_OUTSIDE},
        {3, 21, 1, 102, QUARRIX_K2_OUTSIDE},
        {3, 21, 1, 2, QUARRIX_ORDER_OUTSIDE},
        {3, -1, 0, 102, QUARRIX_INDEX_VALID},
    };
    const component_arrays arrays;
    for (const row& r : table) {
        EXPECT_EQ(quarrix_library_rout_index_problem(r.n, r.m, r.k1, r.k2), r.problem);
        quarrix_math_result out{};
        EXPECT_EQ(quarrix_math_evaluate_dll_rout(r.n, arrays.A.data(), arrays.B.data(), arrays.C.data(), 1.0, 1.0,
                                                 r.m, r.k1, r.k2, &out),
                  r.problem);
    }
}

// Every status has its words, and the library says its version.
TEST(IndexRule, StatusCodesHaveWordsAndTheLibraryItsVersion) {
    const struct {
        int status;
        const char* words;
    } table[] = {
        {QUARRIX_MATH_OK, "ok"},
        {QUARRIX_MATH_TOO_MANY_COMPONENTS, "more than 101 components"},
        {QUARRIX_MATH_ORDER_OUTSIDE, "M above 20"},
        {QUARRIX_MATH_K1_OUTSIDE, "K1 outside 1..101"},
        {QUARRIX_MATH_K2_OUTSIDE, "K2 outside 1..101"},
        {17, "unknown status"},
    };
    for (const auto& row : table) {
        EXPECT_STREQ(quarrix_math_status_text(row.status), row.words);
    }
    EXPECT_STREQ(quarrix_math_version(), QUARRIX_MATH_VERSION);
}

}  // namespace
