// libFuzzer target of DLL_ROUT12.  The contract: N > 101 is an index error
// and leaves RES with its prior bits; any other call writes RES; no call
// crashes, touches memory outside the host's arrays or runs into undefined
// behaviour.  SPARE is passed as a pointer to nothing: it must never be read.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/quarrix_index_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix::fuzz;
    Call call;
    decode(data, size, call);
    const bool index_error = quarrix_library_rout12_index_problem(call.N) != QUARRIX_INDEX_VALID;
    double res = unwritten();
    DLL_ROUT12(&call.N, call.A.get(), call.B.get(), call.C.get(), &call.X, nullptr, &res);
    if (index_error != is_unwritten(res)) {
        std::abort();
    }
    return 0;
}
