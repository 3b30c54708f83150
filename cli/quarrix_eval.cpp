// quarrix-eval: evaluates DLL_ROUT or DLL_ROUT12 through a library loaded at
// run time by file name, as a host program loads it, on components read
// from a spreadsheet's CSV export: one evaluation of the file's components,
// or (--batch) one evaluation per row.
//
// Every input is checked before the library is called: a bad record, field
// or index gives a message naming its line and field.  Exit status: 0 when
// every evaluation was made and printed, 1 for bad data, a failed
// evaluation, a failed write or too little memory, 2 for a usage error.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "batch.hpp"
#include "csv_reader.hpp"
#include "evaluation.hpp"
#include "library_search.hpp"
#include "options.hpp"
#include "platform.hpp"
#include "core/variants/cpu_features.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#if defined(QUARRIX_HAVE_REFERENCE)
#include "accuracy_report.hpp"
#endif

namespace {

using namespace quarrix::cli;

bool names_the_component_columns(const csv_record& record) {
    return record.fields.size() == 3 && upper(record.fields[0]) == "A" && upper(record.fields[1]) == "B" &&
           upper(record.fields[2]) == "C";
}

// The components of the document, one record each, into E.
void read_components(const csv_document& document, const options& o, host_call& e) {
    static const char* const column_names[3] = {"A", "B", "C"};
    csv_record record;
    std::size_t first = 0;
    if (document.record_count() > 0) {
        document.record(0, record);
        const bool header =
            o.header.value_or(!any_field_is_number(record, o) && names_the_component_columns(record));
        first = header ? 1 : 0;
    }
    e.n = 0;
    for (std::size_t r = first; r < document.record_count(); ++r) {
        document.record(r, record);
        if (record.fields.size() != 3) {
            fail("line " + std::to_string(record.line) + ": expected 3 fields A,B,C, found " +
                 std::to_string(record.fields.size()) + comment_hint(record));
        }
        double values[3];
        for (std::size_t f = 0; f < 3; ++f) {
            if (auto reason = parse_real(record.fields[f], syntax_of(o), values[f])) {
                fail(field_reference(record, f, column_names[f]) + ": " + *reason + (f == 0 ? comment_hint(record) : ""));
            }
        }
        if (e.n == max_components) {
            fail("line " + std::to_string(record.line) + ": too many components (at most " +
                 std::to_string(max_components) + ")");
        }
        e.a[e.n] = values[0];
        e.b[e.n] = values[1];
        e.c[e.n] = values[2];
        ++e.n;
    }
}

void evaluate_once(const options& o, const csv_document& document, void (*address)(void)) {
    host_call e;
    read_components(document, o, e);
    e.x = *o.x;
    e.w = o.w.value_or(1.0);
    e.m = o.m.value_or(0);
    e.k1 = o.k1.value_or(1);
    e.k2 = o.k2.value_or(2);
    e.m_from = o.m ? origin::option : origin::fallback;
    e.k1_from = o.k1 ? origin::option : origin::fallback;
    e.k2_from = o.k2 ? origin::option : origin::fallback;
    if (auto problem = index_problem(e, o.convolution, "", false)) {
        fail(*problem);
    }
#if defined(QUARRIX_HAVE_REFERENCE)
    if (o.mathematics) {
        const mathematics_answer answer = mathematics_of(e, o.convolution);
        // A value that is 0 within its interval has no relative bound: its absolute one instead.
        const std::string bound = std::isinf(answer.bound) && answer.value == 0.0
                                      ? "absolute error bound: " + bound_text(answer.absolute_bound) +
                                            " (the value is 0 within it; no relative bound exists)"
                                      : "relative error bound: " + bound_text(answer.bound);
        std::printf("%s\n%s\ncorrectly rounded: %s\n", formatted(answer.value, o.hex).c_str(), bound.c_str(),
                    answer.correctly_rounded ? "yes" : "not proven");
        if (o.gradient) {
            for (const std::string& line : gradient_fields(e, o.convolution, o.hex)) {
                std::printf("%s\n", line.c_str());
            }
        }
        finish_output();
        return;
    }
    if (o.reference) {
        const quarrix::reference::call c = reference_call(e, o.convolution);
        std::printf("%s\n", formatted(quarrix::reference::mathematics_value(c), o.hex).c_str());
        const std::string untrusted = quarrix::reference::reference_untrusted_because(c);
        if (!untrusted.empty()) {
            std::fprintf(stderr, "quarrix-eval: warning: the reference cannot be trusted here: %s; --math evaluates "
                                 "the mathematics with a bound\n", untrusted.c_str());
        }
        finish_output();
        return;
    }
#endif
    const loaded_routine routine{o.convolution, address};
    const std::optional<double> res = routine(e);
    if (!res) {
        fail("the library did not write RES (an index error, reported above)");
    }
    std::printf("%s\n", formatted(*res, o.hex).c_str());
#if defined(QUARRIX_HAVE_REFERENCE)
    if (o.error) {
        std::fputs(accuracy_report(assessment(e, o.convolution, o.split, *res)).c_str(), stdout);
    }
#endif
    finish_output();
}

// A QUARRIX_ISA value the libraries do not know, which they ignore.
void warn_about_unknown_isa() {
    const auto value = environment_value("QUARRIX_ISA");
    if (value && quarrix::cpu_features_named(value->c_str()) < 0) {
        std::fprintf(stderr,
                     "quarrix-eval: warning: QUARRIX_ISA=%s is none of sse2, avx2, avx2+fma, avx512; the libraries ignore it "
                     "and use %s\n",
                     printable(*value).c_str(), quarrix::cpu_features_name(quarrix::active_cpu_features()));
    }
}

int run(const std::vector<std::string>& arguments) {
    warn_about_unknown_isa();
    const options o = parse_options(arguments);
#if defined(_WIN32)
    // Bytes as they are: no CR LF translation, and no end of the input at a
    // Ctrl-Z, which text mode would read as one.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::FILE* in = stdin;
    if (o.input != "-") {
        if (kind_of(o.input) == path_kind::directory) {
            fail("cannot read " + printable(o.input) + ": is a directory");
        }
        std::string reason;
        in = open_for_reading(o.input, reason);
        if (in == nullptr) {
            fail("cannot open " + printable(o.input) + ": " + reason);
        }
    }
    // A batch is read as a stream (checked whole first); one evaluation's
    // components are held as one text.
    checked_batch_input batch_input;
    csv_document document;
    if (o.batch) {
        batch_input = check_batch_input(o, in);
    } else {
        document = csv_document::from_file(in, {o.delimiter, o.decimal_comma});
        if (in != stdin) {
            std::fclose(in);
        }
        if (const auto& error = document.error()) {
            fail((error->line > 0 ? "line " + std::to_string(error->line) + ": " : std::string()) + error->message);
        }
        if (document.record_count() == 0) {
            fail("no components in the input");
        }
    }
    // --math and --reference evaluate the mathematics alone: no routine
    // library is loaded or called.
    void (*address)(void) = nullptr;
    if (!o.mathematics && !o.reference) {
        void* library = load_library(o);
        const char* name = o.convolution ? "DLL_ROUT" : "DLL_ROUT12";
        address = find_routine(library, name);
        if (address == nullptr) {
            fail(std::string("the library exports no ") + name);
        }
    }
    if (o.batch) {
        evaluate_batch(o, batch_input, address);
        if (in != stdin) {
            std::fclose(in);
        }
    } else {
        evaluate_once(o, document, address);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(utf8_arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        fail("out of memory (one evaluation's input is held once as text, a batch a piece at a time; more memory "
             "may do)");
    }
}
