#include "batch.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "evaluation.hpp"
#include "platform.hpp"
#include "progress.hpp"
#if defined(QUARRIX_HAVE_REFERENCE)
#include "accuracy_report.hpp"
#endif

namespace quarrix::cli {

namespace {

// Where each value of a batch record stands: -1 when the column is absent.
struct batch_columns {
    int x = -1, w = -1, m = -1, k1 = -1, k2 = -1;
    int component[max_components][3];
    int component_count = 0;  // components 1..component_count have all three columns
    std::vector<bool> known;  // which fields name a column
};

batch_columns columns_of(const csv_record& header, const options& o) {
    batch_columns columns;
    for (auto& triple : columns.component) {
        triple[0] = triple[1] = triple[2] = -1;
    }
    columns.known.assign(header.fields.size(), true);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = upper(header.fields[f]);
        const auto where = field_reference(header, f, "");
        int* slot = nullptr;
        if (name == "X") {
            slot = &columns.x;
        } else if (o.convolution && name == "W") {
            slot = &columns.w;
        } else if (o.convolution && name == "M") {
            slot = &columns.m;
        } else if (o.convolution && name == "K1") {
            slot = &columns.k1;
        } else if (o.convolution && name == "K2") {
            slot = &columns.k2;
        } else if (name.size() >= 2 && (name[0] == 'A' || name[0] == 'B' || name[0] == 'C') &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos && name[1] != '0') {
            const int index = name.size() <= 4 ? std::atoi(name.c_str() + 1) : 0;
            if (index < 1 || index > max_components) {
                fail(where + ": column " + printable(header.fields[f]) + " names a component outside 1.." +
                     std::to_string(max_components));
            }
            slot = &columns.component[index - 1][name[0] - 'A'];
        } else if (name.empty()) {
            columns.known[f] = false;  // a trailing cell of the used range
            continue;
        } else {
            fail(where + ": '" + printable(header.fields[f]) + "' is not a column of " +
                 (o.convolution ? "DLL_ROUT (X, W, M, K1, K2, A1, B1, C1, ...)" : "DLL_ROUT12 (X, A1, B1, C1, ...)"));
        }
        if (*slot != -1) {
            fail(where + ": column " + printable(header.fields[f]) + " appears twice");
        }
        *slot = static_cast<int>(f);
    }
    for (const auto& [column, given, name] : {std::tuple{columns.x, o.x.has_value(), "X"},
                                              std::tuple{columns.w, o.w.has_value(), "W"},
                                              std::tuple{columns.m, o.m.has_value(), "M"},
                                              std::tuple{columns.k1, o.k1.has_value(), "K1"},
                                              std::tuple{columns.k2, o.k2.has_value(), "K2"}}) {
        if (column != -1 && given) {
            std::string option = std::string("--") + name;
            std::transform(option.begin(), option.end(), option.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            usage_error(std::string("the column ") + name + " (" + field_reference(header, column, "") +
                        ") and the option " + option + " both give " + name + "; give one of them");
        }
    }
    if (columns.x == -1 && !o.x) {
        fail("line " + std::to_string(header.line) + ": no column X, and no --x");
    }
    while (columns.component_count < max_components) {
        const int* triple = columns.component[columns.component_count];
        const int present = (triple[0] != -1) + (triple[1] != -1) + (triple[2] != -1);
        if (present == 0) {
            break;
        }
        if (present != 3) {
            fail("line " + std::to_string(header.line) + ": component " + std::to_string(columns.component_count + 1) +
                 " needs all three columns A, B and C");
        }
        ++columns.component_count;
    }
    for (int i = columns.component_count; i < max_components; ++i) {
        for (int v = 0; v < 3; ++v) {
            if (columns.component[i][v] != -1) {
                fail("line " + std::to_string(header.line) + ": the columns of component " + std::to_string(i + 1) +
                     " follow a component with none");
            }
        }
    }
    if (columns.component_count == 0) {
        fail("line " + std::to_string(header.line) + ": no component columns (A1, B1, C1, ...)");
    }
    return columns;
}

// The evaluation of one batch record, or the reason it cannot be made.
std::optional<std::string> evaluation_of(const csv_record& record, const batch_columns& columns, const options& o,
                                         host_call& e) {
    auto cell = [&](int column) -> const std::string& {
        static const std::string empty;
        return column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? record.fields[column] : empty;
    };
    for (std::size_t f = record.fields.size(); f-- > 0;) {
        const bool known = f < columns.known.size() && columns.known[f];
        if (!known && !record.fields[f].empty()) {
            return field_reference(record, f, "") + ": a value in a column without a name" +
                   (f == 0 ? comment_hint(record) : "");
        }
    }
    e.line = record.line;
    auto real = [&](int column, const std::optional<double>& option, const char* name,
                    double& out) -> std::optional<std::string> {
        if (column == -1) {
            out = option.value_or(1.0);
            return std::nullopt;
        }
        if (auto reason = parse_real(cell(column), syntax_of(o), out)) {
            return field_reference(record, column, name) + ": " + *reason + (column == 0 ? comment_hint(record) : "");
        }
        return std::nullopt;
    };
    auto integer = [&](int column, const std::optional<std::int32_t>& option, std::int32_t standard, const char* name,
                       std::int32_t& out, origin& from) -> std::optional<std::string> {
        if (column == -1) {
            out = option.value_or(standard);
            from = option ? origin::option : origin::fallback;
            return std::nullopt;
        }
        int parsed = 0;
        if (auto reason = parse_integer(cell(column), parsed)) {
            return field_reference(record, column, name) + ": " + *reason + (column == 0 ? comment_hint(record) : "");
        }
        out = parsed;
        from = origin::column;
        return std::nullopt;
    };
    if (auto p = real(columns.x, o.x, "X", e.x)) return p;
    if (auto p = real(columns.w, o.w, "W", e.w)) return p;
    if (auto p = integer(columns.m, o.m, 0, "M", e.m, e.m_from)) return p;
    if (auto p = integer(columns.k1, o.k1, 1, "K1", e.k1, e.k1_from)) return p;
    if (auto p = integer(columns.k2, o.k2, 2, "K2", e.k2, e.k2_from)) return p;
    static const char* const value_names[3] = {"A", "B", "C"};
    e.n = 0;
    bool ended = false;
    for (int i = 0; i < columns.component_count; ++i) {
        const int* triple = columns.component[i];
        const int filled = !cell(triple[0]).empty() + !cell(triple[1]).empty() + !cell(triple[2]).empty();
        if (filled == 0) {
            ended = true;
            continue;
        }
        const std::string component = std::to_string(i + 1);
        if (ended) {
            return "line " + std::to_string(record.line) + ": component " + component + " follows an empty component";
        }
        double* targets[3] = {&e.a[i], &e.b[i], &e.c[i]};
        for (int v = 0; v < 3; ++v) {
            const std::string column = value_names[v] + component;
            if (cell(triple[v]).empty()) {
                return field_reference(record, triple[v], column) + ": empty, but component " + component +
                       " has other values";
            }
            if (auto reason = parse_real(cell(triple[v]), syntax_of(o), *targets[v])) {
                return field_reference(record, triple[v], column) + ": " + *reason +
                       (triple[v] == 0 ? comment_hint(record) : "");
            }
        }
        e.n = i + 1;
    }
    return index_problem(e, o.convolution, "line " + std::to_string(record.line) + ": ", true);
}

// The records of a batch are evaluated a chunk at a time, so that the
// results held at once are bounded whatever the number of records.
constexpr std::size_t chunk_records = 1u << 16;

// One chunk's outcomes, reused from chunk to chunk.
struct chunk_results {
    std::vector<int> lines;
    std::vector<std::optional<std::string>> problems;
    std::vector<std::optional<double>> results;
    std::vector<std::string> accuracies;  // --error: the accuracy columns; --math: the bound
    std::vector<char> done;               // evaluated (a stop by a signal leaves some out)

    void reset(std::size_t count, bool with_accuracy) {
        lines.assign(count, 0);
        done.assign(count, 0);
        problems.assign(count, std::nullopt);
        results.assign(count, std::nullopt);
        accuracies.assign(with_accuracy ? count : 0, std::string());
    }
};

// Evaluates records BEGIN.. of DOCUMENT into RESULTS on each thread that
// runs it; each thread has a record and an evaluation of its own.
struct chunk_work {
    const csv_document& document;
    const batch_columns& columns;
    const options& o;
    const loaded_routine& routine;
    std::size_t begin;        // the chunk's first record in DOCUMENT
    std::size_t rows_before;  // the rows of the batch before it
    chunk_results& results;
    progress_meter& progress;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};

    // A thread that runs out of memory stops them all (the chunk would be
    // incomplete): the run ends with a message, never with an abort.
    void operator()() {
        try {
            csv_record record;
            host_call evaluation;  // the host's arrays of this thread's calls
            for (std::size_t r; stop_requested() == 0 && (r = next.fetch_add(1)) < results.lines.size() &&
                                !out_of_memory.load();) {
                evaluate(r, record, evaluation);
                results.done[r] = 1;
                progress.update(rows_before + r + 1);
            }
        } catch (const std::bad_alloc&) {
            out_of_memory.store(true);
        }
    }

    void evaluate(std::size_t r, csv_record& record, host_call& evaluation) {
        document.record(begin + r, record);
        results.lines[r] = record.line;
        results.problems[r] = evaluation_of(record, columns, o, evaluation);
        if (results.problems[r]) {
            return;
        }
#if defined(QUARRIX_HAVE_REFERENCE)
        // The mathematics alone: no routine call.
        if (o.mathematics) {
            const mathematics_answer answer = mathematics_of(evaluation, o.convolution);
            results.results[r] = answer.value;
            results.accuracies[r] = bound_text(answer.bound) + (answer.correctly_rounded ? ",yes" : ",no");
            if (o.gradient) {
                results.accuracies[r] += gradient_columns(gradient_fields(evaluation, o.convolution, o.hex),
                                                          evaluation.n, columns.component_count, o.convolution);
            }
            results.accuracies[r] += ',';  // appended apart: GCC 12 warns falsely (-Wrestrict) about "," + text
            results.accuracies[r] += bound_text(answer.absolute_bound);
            return;
        }
        if (o.reference) {
            results.results[r] = quarrix::reference::mathematics_value(reference_call(evaluation, o.convolution));
            return;
        }
#endif
        results.results[r] = routine(evaluation);
        if (!results.results[r]) {
            results.problems[r] = "line " + std::to_string(record.line) + ": the library did not write RES";
        }
#if defined(QUARRIX_HAVE_REFERENCE)
        else if (o.error) {
            results.accuracies[r] = accuracy_columns(assessment(evaluation, o.convolution, o.split, *results.results[r]));
        }
#endif
    }
};

// The derivative columns' names, empty without --gradient (which goes with
// --math, so only where the build has the reference).
std::string derivative_header(const options& o, const batch_columns& columns) {
#if defined(QUARRIX_HAVE_REFERENCE)
    if (o.gradient) {
        return gradient_header(columns.component_count, o.convolution);
    }
#else
    (void)o;
    (void)columns;
#endif
    return {};
}

// Writes TEXT, whole lines, with one write of the standard output's own
// (a signal then never leaves part of a line behind), and empties it.
void write_lines(std::string& text) {
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        text.clear();
    }
}

// Prints a chunk's first COUNT rows in input order, its problems on
// standard error (after the rows before them); returns how many records
// were not evaluated.
std::size_t print_chunk(const chunk_results& results, std::size_t count, const options& o,
                        const batch_columns& columns) {
    std::size_t failed = 0;
    // A row not evaluated has every derivative column empty.
    const std::string header = derivative_header(o, columns);
    const std::string empty_gradient(static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')), ',');
    std::string text;
    for (std::size_t r = 0; r < count; ++r) {
        text += std::to_string(results.lines[r]);
        text += ',';
        if (results.problems[r]) {
            ++failed;
            text += o.error ? ",,,,," : o.mathematics ? ",," : "";
            text += empty_gradient;
            text += o.mathematics ? "," : "";
            text += '\n';
            write_lines(text);
            clear_progress_line();
            std::fprintf(stderr, "quarrix-eval: %s\n", results.problems[r]->c_str());
            continue;
        }
        text += formatted(*results.results[r], o.hex);
        if (o.error || o.mathematics) {
            text += ',';
            text += results.accuracies[r];
        }
        text += '\n';
    }
    write_lines(text);
    return failed;
}

// After a stop by a signal: the rows evaluated before the first one that
// was not, written whole; then the program ends as the signal ends it.
[[noreturn]] void stop_after(const chunk_results& results, const options& o, const batch_columns& columns) {
    const std::size_t evaluated =
        static_cast<std::size_t>(std::find(results.done.begin(), results.done.end(), 0) - results.done.begin());
    print_chunk(results, evaluated, o, columns);
    finish_output();
    clear_progress_line();
    end_by_signal(stop_requested());
}

}  // namespace

namespace {

[[noreturn]] void fail_on(const csv_error& error) {
    fail((error.line > 0 ? "line " + std::to_string(error.line) + ": " : std::string()) + error.message);
}

}  // namespace

checked_batch_input check_batch_input(const options& o, std::FILE* in) {
    checked_batch_input input;
    input.source = in;
    input.dialect = {o.delimiter, o.decimal_comma};
    input.start = std::ftell(in);
    input.checked = input.start >= 0 && std::fseek(in, input.start, SEEK_SET) == 0;
    if (!input.checked) {
        return input;  // a pipe: read once, as it comes
    }
    csv_stream stream(in, input.dialect);
    csv_document piece;
    bool have_header = false;
    while (stream.next(piece)) {
        if (const auto& error = piece.error()) {
            fail_on(*error);
        }
        if (!have_header && piece.record_count() > 0) {
            piece.record(0, input.header);
            have_header = true;
        }
        input.records += piece.record_count();
        input.pieces.push_back(stream.read_so_far());
    }
    if (!have_header) {
        fail("no records in the input (--batch needs a first record naming the columns)");
    }
    input.dialect = stream.dialect();
    if (std::fseek(in, input.start, SEEK_SET) != 0) {
        fail(std::string("cannot read the input again: ") + std::strerror(errno));
    }
    return input;
}

namespace {

// The batch's output header, with the columns COLUMNS name.
void print_header(const options& o, const batch_columns& columns) {
    std::printf(o.error       ? "line,RES,mathematics,correct_digits,approximation_digits,rounding_digits,note%s\n"
                : o.mathematics ? "line,value,bound,rounded%s,absolute_bound\n"
                : o.reference ? "line,mathematics%s\n"
                              : "line,RES%s\n",
                derivative_header(o, columns).c_str());
}

// A syntax error met while a pipe is evaluated: the rows of the pieces
// before the one that holds it stand.
[[noreturn]] void fail_in_stream(const csv_error& error, std::size_t rows) {
    finish_output();
    fail((error.line > 0 ? "line " + std::to_string(error.line) + ": " : std::string()) + error.message +
         " (the input is a pipe, evaluated as it is read: the output holds its first " + std::to_string(rows) +
         " rows)");
}

}  // namespace

void evaluate_batch(const options& o, checked_batch_input& input, void (*address)(void)) {
    stop_on_signals();
    const loaded_routine routine{o.convolution, address};
    const unsigned usable = usable_processors();
    chunk_results results;
    std::size_t failed = 0, rows = 0;
    // A pipe's length is not known: its progress line has no time left.
    progress_meter progress(input.checked ? input.records - 1 : 0, !o.quiet && is_terminal(stderr));
    csv_stream stream(input.source, input.dialect);
    csv_document piece;
    std::optional<batch_columns> columns;
    std::size_t pieces = 0;
    const auto changed = [&] {
        finish_output();
        fail("the input changed while it was read (its bytes differ from the first reading's from piece " +
             std::to_string(pieces + 1) + " on; the output holds the first " + std::to_string(rows) + " rows)");
    };
    while (stream.next(piece)) {
        if (input.checked && (pieces >= input.pieces.size() || !(stream.read_so_far() == input.pieces[pieces]))) {
            changed();
        }
        if (const auto& error = piece.error()) {
            if (input.checked) {
                fail_on(*error);  // the file changed between the two readings
            }
            fail_in_stream(*error, rows);
        }
        ++pieces;
        std::size_t begin = 0;
        if (!columns && piece.record_count() > 0) {
            piece.record(0, input.header);
            columns = columns_of(input.header, o);
            print_header(o, *columns);
            begin = 1;
        }
        for (; begin < piece.record_count(); begin += chunk_records) {
            const std::size_t size = std::min(chunk_records, piece.record_count() - begin);
            results.reset(size, o.error || o.mathematics);
            chunk_work work{piece, *columns, o, routine, begin, rows, results, progress};
            const unsigned threads = static_cast<unsigned>(
                std::min<std::size_t>({o.threads != 0 ? o.threads : usable, usable, size}));
            run_on_threads(threads, work);
            if (work.out_of_memory.load()) {
                throw std::bad_alloc();
            }
            if (stop_requested() != 0) {
                stop_after(results, o, *columns);
            }
            failed += print_chunk(results, size, o, *columns);
            rows += size;
        }
    }
    if (!columns) {
        fail("no records in the input (--batch needs a first record naming the columns)");
    }
    progress.finish(rows);
    finish_output();
    if (input.checked && (pieces != input.pieces.size() || input.pieces.empty() ||
                          !(stream.read_so_far() == input.pieces.back()))) {
        changed();
    }
    if (input.checked && rows != input.records - 1) {
        fail("the input changed while it was read (" + std::to_string(input.records - 1) + " records checked, " +
             std::to_string(rows) + " evaluated)");
    }
    if (failed != 0) {
        fail(std::to_string(failed) + " of " + std::to_string(rows) + " records not evaluated");
    }
}

}  // namespace quarrix::cli
