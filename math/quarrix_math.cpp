// Quarrix_math: the C interface of the evaluator of the mathematics
// (quarrix_math.h).  Each call checks the routines' index rules, then
// evaluates in the default floating-point environment (double-double needs
// round to nearest and kept subnormals) and gives the caller's back.
#include "quarrix/quarrix_math.h"

#include "quarrix/quarrix_index_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "floating_point_scope.hpp"
#include "math/mathematics.hpp"
#include "core/numbers/index_limits.hpp"

#if defined(_WIN32)
// On Windows a DLL exposes a function only if it is exported, which this marks. The functions
// below are also extern "C", so that their names stay unmangled for C callers and for hosts that
// look them up by name.
#define QUARRIX_MATH_EXPORT __declspec(dllexport)
#else
// Keeps the symbol visible to the dynamic linker even where the library is built with hidden
// visibility as its default.
#define QUARRIX_MATH_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The index rule's number is handed on unchanged as this interface's status, so the rule's codes
// and the QUARRIX_MATH_ constants have to agree, with "no problem" equal to QUARRIX_MATH_OK.
int rout12_status(int32_t n) { return quarrix_library_rout12_index_problem(n); }

int rout_status(int32_t n, int32_t m, int32_t k1, int32_t k2) {
    return quarrix_library_rout_index_problem(n, m, k1, k2);
}

// The index rule's status, else QUARRIX_MATH_NULL_POINTER where a pointer
// the call follows is NULL: the result's (GIVEN) and, where the call reads
// any entry of them, the component arrays.
int checked(int status, bool given, int32_t entries, const double* a, const double* b, const double* c) {
    // An index problem wins over a null pointer. It also comes first because ENTRIES is worked out
    // from the same indexes and means something only once they have passed the rule.
    if (status != QUARRIX_MATH_OK) {
        return status;
    }
    // With no entry to read the component arrays may be NULL: n = 0 with three null arrays passes
    // if the result pointer is given, while n = 1 with only b missing is refused.
    return given && (entries <= 0 || (a != nullptr && b != nullptr && c != nullptr)) ? QUARRIX_MATH_OK
                                                                                      : QUARRIX_MATH_NULL_POINTER;
}

// For DLL_ROUT the count of entries read is not simply n: K1 and K2 may point past it. With n = 2,
// m = 0 and k1 = 5 the evaluator reads C[4], so the arrays have to hold at least five entries.
int rout_entries(int32_t n, int32_t m, int32_t k1, int32_t k2) { return quarrix_rout_entries_read(n, m, k1, k2); }

// The absolute bound has no field here and is dropped. A caller that gets value 0 with an infinite
// relative bound learns how close to zero the result is only from the bounded form.
void write_certified(const quarrix::mathematics::result& r, quarrix_math_certified_result* out) {
    out->value = r.value;
    out->bound = r.bound;
    out->bits = r.bits;
    out->correctly_rounded = r.correctly_rounded ? 1 : 0;
}

// Carries the absolute bound as well, which is the one finite bound left when the interval of the
// evaluation holds zero.
void write_bounded(const quarrix::mathematics::result& r, quarrix_math_bounded_result* out) {
    out->value = r.value;
    out->bound = r.bound;
    out->absolute_bound = r.absolute_bound;
    out->bits = r.bits;
    out->correctly_rounded = r.correctly_rounded ? 1 : 0;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT const char* quarrix_math_version(void) { return QUARRIX_MATH_VERSION; }

// The texts are string literals: they live as long as the library is loaded, and the caller must
// not free or change them. A number outside the list still gets a text, never a null pointer.
extern "C" QUARRIX_MATH_EXPORT const char* quarrix_math_status_text(int status) {
    switch (status) {
        case QUARRIX_MATH_OK:
            return "ok";
        case QUARRIX_MATH_TOO_MANY_COMPONENTS:
            return "more than 101 components";
        case QUARRIX_MATH_ORDER_OUTSIDE:
            return "M above 20";
        case QUARRIX_MATH_K1_OUTSIDE:
            return "K1 outside 1..101";
        case QUARRIX_MATH_K2_OUTSIDE:
            return "K2 outside 1..101";
        case QUARRIX_MATH_NULL_POINTER:
            return "a null pointer where the call reads or writes";
        default:
            return "unknown status";
    }
}

namespace {

// These two overloads let the templates below serve both kinds of result: the type of the OUT
// pointer picks the writer at compile time. A further result struct needs its own overload here
// before the templates accept it.
void write_value(const quarrix::mathematics::result& r, quarrix_math_certified_result* out) { write_certified(r, out); }
void write_value(const quarrix::mathematics::result& r, quarrix_math_bounded_result* out) { write_bounded(r, out); }

// One value into OUT (either kind of result): the rules' status, then the
// evaluation in the default floating-point environment.
template <class Out>
int rout12_value(int32_t n, const double* a, const double* b, const double* c, double x, Out* out) {
    // The evaluators take valid indexes only and do not check them again, so nothing may be
    // evaluated before this status is OK. On any other status OUT is left untouched.
    const int status = checked(rout12_status(n), out != nullptr, n, a, b, c);
    if (status == QUARRIX_MATH_OK) {
        // The scope has to be a named object: it then lasts to the end of the block and covers the
        // evaluation. An unnamed temporary would end with its own statement, and the double-double
        // arithmetic would run in the caller's environment.
        const quarrix::dll::floating_point_scope scope;
        write_value(quarrix::mathematics::evaluate_dll_rout12(n, a, b, c, x), out);
    }
    return status;
}

// As rout12_value, with the extra arguments of DLL_ROUT; the number of entries read takes the
// place of n in the pointer check.
template <class Out>
int rout_value(int32_t n, const double* a, const double* b, const double* c, double w, double x, int32_t m,
               int32_t k1, int32_t k2, Out* out) {
    // Passing the entries read instead of n matters when K1 or K2 lies beyond n: with n = 1, m = 0
    // and k1 = 3 the arrays are followed up to index 2. With m = -1 no component is read, and null
    // arrays are accepted whatever n is.
    const int status = checked(rout_status(n, m, k1, k2), out != nullptr, rout_entries(n, m, k1, k2), a, b, c);
    if (status == QUARRIX_MATH_OK) {
        const quarrix::dll::floating_point_scope scope;
        write_value(quarrix::mathematics::evaluate_dll_rout(n, a, b, c, w, x, m, k1, k2), out);
    }
    return status;
}

}  // namespace

// The certified and the bounded calls run the same evaluation and return the same numbers; they
// differ only in the struct filled, which selects the write_value overload.
extern "C" QUARRIX_MATH_EXPORT int quarrix_math_certify_dll_rout12(int32_t n, const double* a, const double* b,
                                                                   const double* c, double x,
                                                                   quarrix_math_certified_result* out) {
    return rout12_value(n, a, b, c, x, out);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_certify_dll_rout(int32_t n, const double* a, const double* b,
                                                                 const double* c, double w, double x, int32_t m,
                                                                 int32_t k1, int32_t k2,
                                                                 quarrix_math_certified_result* out) {
    return rout_value(n, a, b, c, w, x, m, k1, k2, out);
}

// For callers that must handle results near zero: there the relative bound is infinite, and the
// absolute bound in this struct still limits the error.
extern "C" QUARRIX_MATH_EXPORT int quarrix_math_bounded_dll_rout12(int32_t n, const double* a, const double* b,
                                                                   const double* c, double x,
                                                                   quarrix_math_bounded_result* out) {
    return rout12_value(n, a, b, c, x, out);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_bounded_dll_rout(int32_t n, const double* a, const double* b,
                                                                 const double* c, double w, double x, int32_t m,
                                                                 int32_t k1, int32_t k2,
                                                                 quarrix_math_bounded_result* out) {
    return rout_value(n, a, b, c, w, x, m, k1, k2, out);
}

namespace {

// The result without the certificate: the certified call's first fields.
int uncertified(int status, const quarrix_math_certified_result& r, quarrix_math_result* out) {
    // R is filled only when the status is OK and is uninitialized otherwise, so it must not be
    // read before this test. OK also implies that OUT is not null, because the callers turn a null
    // OUT into a null result pointer, which the certified call refuses.
    if (status == QUARRIX_MATH_OK) {
        out->value = r.value;
        out->bound = r.bound;
        out->bits = r.bits;
    }
    return status;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_evaluate_dll_rout12(int32_t n, const double* a, const double* b,
                                                                    const double* c, double x,
                                                                    quarrix_math_result* out) {
    quarrix_math_certified_result r;
    // A null OUT is passed on as a null result pointer, so that checked() reports it in its usual
    // order, after the index rule. R goes to uncertified() by reference: whatever order the
    // arguments are evaluated in, the certified call has filled it before the body of
    // uncertified() reads it.
    return uncertified(quarrix_math_certify_dll_rout12(n, a, b, c, x, out != nullptr ? &r : nullptr), r, out);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_evaluate_dll_rout(int32_t n, const double* a, const double* b,
                                                                  const double* c, double w, double x, int32_t m,
                                                                  int32_t k1, int32_t k2, quarrix_math_result* out) {
    quarrix_math_certified_result r;
    // Same forwarding as in the DLL_ROUT12 form: the address of the local result stands for OUT
    // only where OUT was given, so the null check stays in one place.
    return uncertified(quarrix_math_certify_dll_rout(n, a, b, c, w, x, m, k1, k2, out != nullptr ? &r : nullptr), r,
                       out);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_dll_rout12(int32_t n, const double* a, const double* b,
                                                           const double* c, double x, double* value, double* bound) {
    quarrix_math_result r;
    // Both outputs are required. If either is NULL the inner call receives a null result pointer
    // and answers with the null-pointer status, and neither output is written.
    const bool given = value != nullptr && bound != nullptr;
    const int status = quarrix_math_evaluate_dll_rout12(n, a, b, c, x, given ? &r : nullptr);
    // The outputs are stored only on OK; on any other status the local result was never filled and
    // the caller's numbers stay as they were.
    if (status == QUARRIX_MATH_OK) {
        *value = r.value;
        *bound = r.bound;
    }
    return status;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_dll_rout(int32_t n, const double* a, const double* b,
                                                         const double* c, double w, double x, int32_t m, int32_t k1,
                                                         int32_t k2, double* value, double* bound) {
    quarrix_math_result r;
    // As in quarrix_math_dll_rout12: a missing output becomes a null result pointer, which leaves
    // an index problem the first thing reported.
    const bool given = value != nullptr && bound != nullptr;
    const int status = quarrix_math_evaluate_dll_rout(n, a, b, c, w, x, m, k1, k2, given ? &r : nullptr);
    if (status == QUARRIX_MATH_OK) {
        *value = r.value;
        *bound = r.bound;
    }
    return status;
}

namespace {

// One evaluation's components as the host's arrays.
struct component_arrays {
    // Fixed room for the largest set the index rule allows, reused from one evaluation of a batch
    // to the next. Only the first n entries belong to the current set; those after them are
    // uninitialized or left over from a larger earlier set and must not be read.
    double a[quarrix::max_components], b[quarrix::max_components], c[quarrix::max_components];

    // Splits rows of (A, B, C) triples into the three arrays the evaluators take. For n = 2 the
    // second component (i = 1) comes from rows[3], rows[4] and rows[5]. There is no range check
    // here: n must already have passed the index rule, and n <= 0 copies nothing.
    void fill(int32_t n, const double* rows) {
        for (int32_t i = 0; i < n; ++i) {
            a[i] = rows[3 * i];
            b[i] = rows[3 * i + 1];
            c[i] = rows[3 * i + 2];
        }
    }
};

int32_t largest_size(int64_t count, const int32_t* sizes, int64_t size_stride) {
    // Starting at 0 makes an empty batch, or one with negative sizes only, count as size 0. Sizes
    // 3, 7, 5 give 7.
    int32_t largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        // The stride counts elements, not bytes. A stride of 0 reads the same size for each
        // evaluation, so one number can serve a whole batch.
        largest = std::max(largest, sizes[i * size_stride]);
    }
    return largest;
}

// The rule of a batch of DLL_ROUT12 evaluations: the index rule with every
// N (the largest decides), and the pointers each call follows.
int rout12_many_status(int64_t count, const int32_t* sizes, int64_t size_stride, const double* values,
                       bool outputs_given) {
    // This test has to come before largest_size(), which follows SIZES. A batch with count <= 0
    // reads and writes nothing, so its pointers may be NULL.
    if (count > 0 && (sizes == nullptr || !outputs_given)) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    const int32_t largest = largest_size(count, sizes, size_stride);
    // The one interleaved VALUES array is checked in place of the three component arrays. The
    // outputs were tested above, hence the plain true. If the largest size is 0, VALUES may be
    // NULL.
    return checked(rout12_status(largest), true, largest, values, values, values);
}

// The same for DLL_ROUT: the index rule with each evaluation's N, and the
// K's among the components each evaluation holds.
int rout_many_status(int64_t count, const int32_t* sizes, int64_t size_stride, const double* values, int32_t m,
                     int32_t k1, int32_t k2, bool outputs_given) {
    // SIZES is needed to know each N, so in a batch the missing pointers are reported before the
    // index rule, the reverse of the order in a single call.
    if (count > 0 && (sizes == nullptr || !outputs_given)) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    // The whole batch is checked before anything is computed, so one bad set refuses the batch
    // with no output written. The status is that of the first set that fails.
    for (int64_t i = 0; i < count; ++i) {
        const int32_t n = sizes[i * size_stride];
        const int status = checked(rout_status(n, m, k1, k2), true, rout_entries(n, m, k1, k2), values, values, values);
        if (status != QUARRIX_MATH_OK) {
            return status;
        }
        // Stricter than a single call, where K1 may lie beyond n because the caller's arrays can
        // be longer. Here component_arrays holds just n fresh entries, so with n = 3 a k1 of 5
        // would read a number that is not part of the set. K1 is reported before K2, and with m <
        // 0 neither is used.
        if (m >= 0 && (k1 > n || k2 > n)) {
            return k1 > n ? QUARRIX_MATH_K1_OUTSIDE : QUARRIX_MATH_K2_OUTSIDE;
        }
    }
    return QUARRIX_MATH_OK;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_rout12_many(int64_t count, const int32_t* sizes, int64_t size_stride,
                                                            const double* values, int64_t set_stride, const double* x,
                                                            int64_t x_stride, double* value_out, double* bound_out) {
    // X is an input, but it is tested together with the outputs because its absence leads to the
    // same status.
    const int status = rout12_many_status(count, sizes, size_stride, values,
                                          x != nullptr && value_out != nullptr && bound_out != nullptr);
    if (status != QUARRIX_MATH_OK) {
        return status;
    }
    // One scope covers the whole loop, so the floating-point environment is switched once per
    // batch and not once per evaluation.
    const quarrix::dll::floating_point_scope scope;
    component_arrays arrays;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t n = sizes[i * size_stride];
        // Set i starts set_stride doubles after set i - 1: with a stride of 303, set 2 starts at
        // values + 606. The stride must leave room for 3 n numbers if the sets are not to overlap;
        // a stride of 0 evaluates the same components at each X.
        arrays.fill(n, values + i * set_stride);
        const quarrix::mathematics::result r =
            quarrix::mathematics::evaluate_dll_rout12(n, arrays.a, arrays.b, arrays.c, x[i * x_stride]);
        // The outputs have no stride: result i goes to element i, so both arrays need room for
        // COUNT numbers.
        value_out[i] = r.value;
        bound_out[i] = r.bound;
    }
    return QUARRIX_MATH_OK;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_rout_many(int64_t count, const int32_t* sizes, int64_t size_stride,
                                                          const double* values, int64_t set_stride, const double* w,
                                                          int64_t w_stride, const double* x, int64_t x_stride,
                                                          int32_t m, int32_t k1, int32_t k2, double* value_out,
                                                          double* bound_out) {
    // After this status each n is within the fixed arrays and, where m >= 0, K1 and K2 lie within
    // each set; the loop below relies on both.
    const int status = rout_many_status(count, sizes, size_stride, values, m, k1, k2,
                                        w != nullptr && x != nullptr && value_out != nullptr && bound_out != nullptr);
    if (status != QUARRIX_MATH_OK) {
        return status;
    }
    const quarrix::dll::floating_point_scope scope;
    component_arrays arrays;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t n = sizes[i * size_stride];
        arrays.fill(n, values + i * set_stride);
        // M, K1 and K2 are shared by the whole batch, while the components, W and X move with i,
        // each by its own stride. A stride of 0 holds that input constant.
        const quarrix::mathematics::result r = quarrix::mathematics::evaluate_dll_rout(
            n, arrays.a, arrays.b, arrays.c, w[i * w_stride], x[i * x_stride], m, k1, k2);
        value_out[i] = r.value;
        bound_out[i] = r.bound;
    }
    return QUARRIX_MATH_OK;
}

extern "C" QUARRIX_MATH_EXPORT int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout12(
    const int32_t* n, const double* a, const double* b, const double* c, const double* x, double* value,
    double* bound) {
    // Only the pointers dereferenced in this function are tested here. The arrays and the two
    // outputs are passed on and tested by the inner calls, after the index rule.
    if (n == nullptr || x == nullptr) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    return quarrix_math_dll_rout12(*n, a, b, c, *x, value, bound);
}

extern "C" QUARRIX_MATH_EXPORT int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout(
    const int32_t* n, const double* a, const double* b, const double* c, const double* w, const double* x,
    const int32_t* m, const int32_t* k1, const int32_t* k2, double* value, double* bound) {
    // Six scalars come by address, and each has to be tested before the call below copies it to a
    // by-value argument.
    if (n == nullptr || w == nullptr || x == nullptr || m == nullptr || k1 == nullptr || k2 == nullptr) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    return quarrix_math_dll_rout(*n, a, b, c, *w, *x, *m, *k1, *k2, value, bound);
}

namespace {

// Chosen by the type of OUT, like write_value; this struct has no field for the absolute bound.
void write_derivative(const quarrix::mathematics::derivative& d, quarrix_math_derivative* out) {
    out->value = d.value;
    out->bound = d.bound;
}

// The bounded form keeps the absolute bound, so that a derivative of 0 with an infinite relative
// bound still has a finite limit on its error.
void write_derivative(const quarrix::mathematics::derivative& d, quarrix_math_bounded_derivative* out) {
    out->value = d.value;
    out->bound = d.bound;
    out->absolute_bound = d.absolute_bound;
}


// The value and the derivatives of the N components read into the
// caller's structs (either kind).
template <class Value, class Derivative>
void write_gradient(int32_t n, const quarrix::mathematics::gradient& g, Value* value, Derivative* d_a,
                    Derivative* d_b, Derivative* d_c, Derivative* d_x) {
    // N is the number of components that have derivatives, which for DLL_ROUT may be more than the
    // caller's n. The derivative by W is not written here because the DLL_ROUT12 calls have no
    // output for it; rout_gradient adds it.
    write_value(g.value, value);
    for (int32_t i = 0; i < n; ++i) {
        write_derivative(g.dA[i], d_a + i);
        write_derivative(g.dB[i], d_b + i);
        write_derivative(g.dC[i], d_c + i);
    }
    write_derivative(g.dX, d_x);
}

// The gradient is large (three derivatives for each of 101 components):
// one per call, on the heap rather than a host thread's stack.
std::unique_ptr<quarrix::mathematics::gradient> new_gradient() {
    // Ownership goes to the caller's unique_ptr, so the memory is released however the calling
    // function ends.
    return std::make_unique<quarrix::mathematics::gradient>();
}

template <class Value, class Derivative>
int rout12_gradient(int32_t n, const double* a, const double* b, const double* c, double x, Value* value,
                    Derivative* d_a, Derivative* d_b, Derivative* d_c, Derivative* d_x) {
    // The three derivative arrays are needed only if there is a component to write: with n = 0
    // they may be NULL, while the value and the derivative by X are required in any case.
    const bool given = value != nullptr && d_x != nullptr && (n <= 0 || (d_a && d_b && d_c));
    const int status = checked(rout12_status(n), given, n, a, b, c);
    if (status == QUARRIX_MATH_OK) {
        const quarrix::dll::floating_point_scope scope;
        const auto g = new_gradient();
        quarrix::mathematics::gradient_dll_rout12(n, a, b, c, x, *g);
        write_gradient(n, *g, value, d_a, d_b, d_c, d_x);
    }
    return status;
}

template <class Value, class Derivative>
int rout_gradient(int32_t n, const double* a, const double* b, const double* c, double w, double x, int32_t m,
                  int32_t k1, int32_t k2, Value* value, Derivative* d_a, Derivative* d_b, Derivative* d_c,
                  Derivative* d_x, Derivative* d_w) {
    // The derivatives cover each entry the call reads, not just the first n. With n = 2, m = 0, k1
    // = 5 and k2 = 1, the caller's d_a, d_b and d_c need room for at least five elements, since
    // write_gradient fills as many as are read.
    const int32_t entries = rout_entries(n, m, k1, k2);
    const bool given = value != nullptr && d_x != nullptr && d_w != nullptr && (entries <= 0 || (d_a && d_b && d_c));
    const int status = checked(rout_status(n, m, k1, k2), given, entries, a, b, c);
    if (status == QUARRIX_MATH_OK) {
        const quarrix::dll::floating_point_scope scope;
        const auto g = new_gradient();
        quarrix::mathematics::gradient_dll_rout(n, a, b, c, w, x, m, k1, k2, *g);
        write_gradient(entries, *g, value, d_a, d_b, d_c, d_x);
        // Written outside write_gradient, which DLL_ROUT12 shares; the check above has made sure
        // that d_w is given.
        write_derivative(g->dW, d_w);
    }
    return status;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_gradient_dll_rout12(int32_t n, const double* a, const double* b,
                                                                    const double* c, double x,
                                                                    quarrix_math_certified_result* value,
                                                                    quarrix_math_derivative* d_a,
                                                                    quarrix_math_derivative* d_b,
                                                                    quarrix_math_derivative* d_c,
                                                                    quarrix_math_derivative* d_x) {
    // Value and Derivative are deduced from the pointer types, so the plain and the bounded
    // gradient calls share one template and cannot drift apart in their checks.
    return rout12_gradient(n, a, b, c, x, value, d_a, d_b, d_c, d_x);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_gradient_dll_rout(
    int32_t n, const double* a, const double* b, const double* c, double w, double x, int32_t m, int32_t k1,
    int32_t k2, quarrix_math_certified_result* value, quarrix_math_derivative* d_a, quarrix_math_derivative* d_b,
    quarrix_math_derivative* d_c, quarrix_math_derivative* d_x, quarrix_math_derivative* d_w) {
    return rout_gradient(n, a, b, c, w, x, m, k1, k2, value, d_a, d_b, d_c, d_x, d_w);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_bounded_gradient_dll_rout12(
    int32_t n, const double* a, const double* b, const double* c, double x, quarrix_math_bounded_result* value,
    quarrix_math_bounded_derivative* d_a, quarrix_math_bounded_derivative* d_b, quarrix_math_bounded_derivative* d_c,
    quarrix_math_bounded_derivative* d_x) {
    return rout12_gradient(n, a, b, c, x, value, d_a, d_b, d_c, d_x);
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_bounded_gradient_dll_rout(
    int32_t n, const double* a, const double* b, const double* c, double w, double x, int32_t m, int32_t k1,
    int32_t k2, quarrix_math_bounded_result* value, quarrix_math_bounded_derivative* d_a,
    quarrix_math_bounded_derivative* d_b, quarrix_math_bounded_derivative* d_c, quarrix_math_bounded_derivative* d_x,
    quarrix_math_bounded_derivative* d_w) {
    return rout_gradient(n, a, b, c, w, x, m, k1, k2, value, d_a, d_b, d_c, d_x, d_w);
}

namespace {

// Where one evaluation of a gradient batch writes.
struct gradient_outputs {
    // The distance in doubles between the derivative rows of two consecutive evaluations. It
    // belongs to the two component arrays only; the other outputs hold one number per evaluation.
    int64_t component_stride;
    double *value, *bound, *d_components, *d_components_bound, *d_x, *d_x_bound, *d_w, *d_w_bound;

    // The W pair is required for DLL_ROUT alone; the DLL_ROUT12 batch leaves both pointers null,
    // and write() then skips them.
    bool given(bool with_w) const {
        return value && bound && d_components && d_components_bound && d_x && d_x_bound &&
               (!with_w || (d_w && d_w_bound));
    }

    void write(int64_t i, int32_t n, const quarrix::mathematics::gradient& g) const {
        value[i] = g.value.value;
        bound[i] = g.value.bound;
        // Row i of the derivatives and the same row of their bounds. With a stride of 6,
        // evaluation 2 starts at element 12 of both.
        double* d = d_components + i * component_stride;
        double* e = d_components_bound + i * component_stride;
        for (int32_t j = 0; j < n; ++j) {
            // Puts the derivatives in the (A, B, C) order of the input rows, so that element 3 j +
            // k of a row is the derivative by element 3 j + k of the set. For j = 1 the derivative
            // by C lands at index 5.
            const quarrix::mathematics::derivative* of[3] = {&g.dA[j], &g.dB[j], &g.dC[j]};
            for (int k = 0; k < 3; ++k) {
                d[3 * j + k] = of[k]->value;
                e[3 * j + k] = of[k]->bound;
            }
        }
        d_x[i] = g.dX.value;
        d_x_bound[i] = g.dX.bound;
        // Testing d_w alone is enough: given(true) has required its bound array too, and the
        // DLL_ROUT12 batch sets both to null.
        if (d_w != nullptr) {
            d_w[i] = g.dW.value;
            d_w_bound[i] = g.dW.bound;
        }
    }
};

// STATUS, or where it is OK and a row of OUT's component arrays cannot
// hold the largest set's 3 N derivatives, as a missing array.
int with_room(int status, const gradient_outputs& out, int64_t count, const int32_t* sizes, int64_t size_stride) {
    // The status is tested first because largest_size() follows SIZES, which is known to be usable
    // only once the batch has passed. Sets of up to 2 components need a stride of at least 6, so 5
    // is refused; sets of 101 need 303.
    if (status == QUARRIX_MATH_OK && out.component_stride < 3 * int64_t{largest_size(count, sizes, size_stride)}) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    return status;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_rout12_gradient_many(
    int64_t count, const int32_t* sizes, int64_t size_stride, const double* values, int64_t set_stride,
    const double* x, int64_t x_stride, int64_t component_stride, double* value_out, double* bound_out,
    double* d_components, double* d_components_bound, double* d_x, double* d_x_bound) {
    // Aggregate initialization goes by the order of the members, so the two nulls at the end are
    // d_w and d_w_bound. Reordering the struct's fields would silently swap outputs of the same
    // type.
    const gradient_outputs out{component_stride, value_out, bound_out, d_components, d_components_bound,
                               d_x,              d_x_bound, nullptr,   nullptr};
    // The checks run inside out: pointers and sizes first, then the room in each row, which
    // depends on the sizes being valid.
    const int status = with_room(rout12_many_status(count, sizes, size_stride, values, x != nullptr && out.given(false)),
                                 out, count, sizes, size_stride);
    if (status != QUARRIX_MATH_OK) {
        return status;
    }
    const quarrix::dll::floating_point_scope scope;
    // One gradient serves the whole batch. Each evaluation overwrites the value, the derivative by
    // X and the first n entries; later entries may still hold those of a larger earlier set, which
    // is why write() is told n.
    const auto g = new_gradient();
    component_arrays arrays;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t n = sizes[i * size_stride];
        arrays.fill(n, values + i * set_stride);
        quarrix::mathematics::gradient_dll_rout12(n, arrays.a, arrays.b, arrays.c, x[i * x_stride], *g);
        out.write(i, n, *g);
    }
    return QUARRIX_MATH_OK;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_rout_gradient_many(
    int64_t count, const int32_t* sizes, int64_t size_stride, const double* values, int64_t set_stride,
    const double* w, int64_t w_stride, const double* x, int64_t x_stride, int32_t m, int32_t k1, int32_t k2,
    int64_t component_stride, double* value_out, double* bound_out, double* d_components,
    double* d_components_bound, double* d_x, double* d_x_bound, double* d_w, double* d_w_bound) {
    const gradient_outputs out{component_stride, value_out, bound_out, d_components, d_components_bound,
                               d_x,              d_x_bound, d_w,       d_w_bound};
    // The W input and both W outputs are required here, in contrast to the DLL_ROUT12 batch.
    const int status = with_room(rout_many_status(count, sizes, size_stride, values, m, k1, k2,
                                                  w != nullptr && x != nullptr && out.given(true)),
                                 out, count, sizes, size_stride);
    if (status != QUARRIX_MATH_OK) {
        return status;
    }
    const quarrix::dll::floating_point_scope scope;
    const auto g = new_gradient();
    component_arrays arrays;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t n = sizes[i * size_stride];
        arrays.fill(n, values + i * set_stride);
        // The set's own n goes in with the shared M, K1 and K2. Because K1 and K2 were checked
        // against each n, the evaluator stays within the entries that fill() has just copied.
        quarrix::mathematics::gradient_dll_rout(n, arrays.a, arrays.b, arrays.c, w[i * w_stride], x[i * x_stride], m,
                                                k1, k2, *g);
        // The components a call reads (none at M = -1) have derivatives; the rest are 0.
        out.write(i, std::min(n, rout_entries(n, m, k1, k2)), *g);
    }
    return QUARRIX_MATH_OK;
}

namespace {

// The derivative the by-reference calls ask for, from a whole gradient.
quarrix_math_derivative picked(int32_t n, const quarrix_math_derivative* d_a, const quarrix_math_derivative* d_b,
                               const quarrix_math_derivative* d_c, const quarrix_math_derivative& d_x,
                               const quarrix_math_derivative* d_w, int32_t parameter, int32_t component) {
    // Components are numbered from 1, as in the routines, so component 3 is element 2 of the
    // array. The number matters only for A, B and C.
    const bool in_range = component >= 1 && component <= n;
    // A request that can be met returns from its case; the others break out to the NaN at the end.
    switch (parameter) {
        case QUARRIX_MATH_WITH_RESPECT_TO_A:
            if (in_range) return d_a[component - 1];
            break;
        case QUARRIX_MATH_WITH_RESPECT_TO_B:
            if (in_range) return d_b[component - 1];
            break;
        case QUARRIX_MATH_WITH_RESPECT_TO_C:
            if (in_range) return d_c[component - 1];
            break;
        case QUARRIX_MATH_WITH_RESPECT_TO_X:
            return d_x;
        case QUARRIX_MATH_WITH_RESPECT_TO_W:
            // The DLL_ROUT12 call passes no derivative by W, and asking for it then ends in the
            // NaN below.
            if (d_w != nullptr) return *d_w;
            break;
        default:
            break;
    }
    // An unknown parameter or a component out of range is answered with NaN and an infinite bound,
    // not with an error status: the calling functions still return OK, so a host has to look at
    // the value.
    return {std::nan(""), std::numeric_limits<double>::infinity()};
}

struct gradient_arrays {
    // Holds the outputs of one whole gradient call. The arrays have the largest size the index
    // rule allows, so they also fit the entries that K1 or K2 add beyond n; the callers keep it on
    // the heap because of that size.
    quarrix_math_certified_result value;
    quarrix_math_derivative d_a[quarrix::max_components], d_b[quarrix::max_components], d_c[quarrix::max_components];
    quarrix_math_derivative d_x, d_w;
};

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout12_derivative(
    const int32_t* n, const double* a, const double* b, const double* c, const double* x, const int32_t* parameter,
    const int32_t* component, double* value, double* bound) {
    // VALUE and BOUND are tested here because the gradient call below writes to local storage and
    // never sees them. A missing output is therefore reported even where an index is wrong too.
    if (n == nullptr || x == nullptr || parameter == nullptr || component == nullptr || value == nullptr ||
        bound == nullptr) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    const auto g = std::make_unique<gradient_arrays>();
    // The full gradient is computed for the one derivative returned. A host that wants several of
    // them at one point pays that cost for each, where the gradient call gives them together.
    const int status = quarrix_math_gradient_dll_rout12(*n, a, b, c, *x, &g->value, g->d_a, g->d_b, g->d_c, &g->d_x);
    if (status == QUARRIX_MATH_OK) {
        // The null pointer marks that there is no derivative by W for this routine.
        const quarrix_math_derivative d = picked(*n, g->d_a, g->d_b, g->d_c, g->d_x, nullptr, *parameter, *component);
        *value = d.value;
        *bound = d.bound;
    }
    return status;
}

extern "C" QUARRIX_MATH_EXPORT int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout_derivative(
    const int32_t* n, const double* a, const double* b, const double* c, const double* w, const double* x,
    const int32_t* m, const int32_t* k1, const int32_t* k2, const int32_t* parameter, const int32_t* component,
    double* value, double* bound) {
    // Each pointer this function follows itself is covered here; a, b and c are left to the
    // gradient call, which knows whether any of their entries is read.
    if (n == nullptr || w == nullptr || x == nullptr || m == nullptr || k1 == nullptr || k2 == nullptr ||
        parameter == nullptr || component == nullptr || value == nullptr || bound == nullptr) {
        return QUARRIX_MATH_NULL_POINTER;
    }
    const auto g = std::make_unique<gradient_arrays>();
    const int status = quarrix_math_gradient_dll_rout(*n, a, b, c, *w, *x, *m, *k1, *k2, &g->value, g->d_a, g->d_b,
                                                      g->d_c, &g->d_x, &g->d_w);
    if (status == QUARRIX_MATH_OK) {
        // The range for the component is the number of entries read, not *n: with *n = 2, *m = 0
        // and *k1 = 5, component 5 has a derivative and can be asked for. With *m = -1 nothing is
        // read, and a request for A, B or C gives NaN.
        const quarrix_math_derivative d = picked(quarrix_rout_entries_read(*n, *m, *k1, *k2), g->d_a, g->d_b, g->d_c,
                                                 g->d_x, &g->d_w, *parameter, *component);
        *value = d.value;
        *bound = d.bound;
    }
    return status;
}
