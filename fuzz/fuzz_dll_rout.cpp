// libFuzzer target of DLL_ROUT.  The contract: an index error (N > 101; or
// M >= 0 with K1 or K2 outside 1..101, or M > 20) leaves RES with its prior
// bits; any other call writes RES; no call crashes, touches memory outside
// the host's arrays or runs into undefined behaviour.  For orders up to 5
// the exported (fast) result must also equal the literal evaluation's bits,
// a NaN included (both write the canonical NaN).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.hpp"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_index_rule.h"
#include "core/convolution/dll_rout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix::fuzz;
    Call call;
    decode(data, size, call);
    const bool index_error =
        quarrix_library_rout_index_problem(call.N, call.M, call.K1, call.K2) != QUARRIX_INDEX_VALID;
    double res = unwritten();
    DLL_ROUT(&call.N, call.A.get(), call.B.get(), call.C.get(), &call.W, &call.X, &call.M, &call.K1, &call.K2,
             &res);
    if (index_error != is_unwritten(res)) {
        std::abort();  // an index error wrote RES, or a valid call did not
    }
    if (!index_error && call.M <= 5) {  // the literal evaluation takes valid indexes only
        double literal = unwritten();
        quarrix::dll_rout_literal(call.N, call.A.get(), call.B.get(), call.C.get(), call.W, call.X, call.M,
                                     call.K1, call.K2, &literal);
        if (std::memcmp(&literal, &res, sizeof res) != 0) {
            std::abort();  // the fast evaluation changed a bit
        }
    }
    return 0;
}
