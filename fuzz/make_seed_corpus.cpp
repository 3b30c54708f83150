// Writes the case table as fuzzer seed inputs: one file per case into
// DIR/rout12 or DIR/rout, by the routine the case calls.
//
//   make_seed_corpus DIR
#include <cstdio>
#include <string>

#include "fuzz_input.hpp"

extern "C" {
#include "case_table.h"
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    static quarrix_case k;
    const int count = quarrix_case_count();
    for (int i = 0; i < count; ++i) {
        quarrix_case_make(i, &k);
        // The component count must reach K1 and K2 as well as N, since DLL_ROUT reads those two
        // even beyond N: n = 3, k1 = 5, k2 = 2 gives 5. The clamp then keeps it in 0..101, while
        // encode still gets n, k1 and k2 unclamped, so index-error cases stay so.
        int components = k.n;
        components = components < k.k1 ? k.k1 : components;
        components = components < k.k2 ? k.k2 : components;
        components = components < 0 ? 0 : (components > QUARRIX_MAX_COMPONENTS ? QUARRIX_MAX_COMPONENTS : components);
        const auto bytes =
            quarrix::fuzz::encode(k.n, k.m, k.k1, k.k2, k.w, k.x, k.a, k.b, k.c, components);
        // fopen creates no directories, so DIR/rout12 and DIR/rout must exist beforehand.
        const std::string path = std::string(argv[1]) + (k.routine == QUARRIX_ROUT12 ? "/rout12/" : "/rout/") +
                                 "case" + std::to_string(i);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // fclose is tested too, because buffered bytes may fail to reach the disk only then.
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("wrote %d seed inputs\n", count);
    return 0;
}
