#include "batch.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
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
    // Indexed by component from 0, then by 0, 1, 2 for A, B, C; each entry is a field index in the
    // record.
    int component[max_components][3];
    int component_count = 0;  // components 1..component_count have all three columns
    std::vector<bool> known;  // which fields name a column
};

// Maps the header to field positions and ends the run on an unknown, repeated or incomplete set of
// columns, so that evaluation_of can rely on components 1..component_count being whole.
batch_columns columns_of(const csv_record& header, const options& o) {
    batch_columns columns;
    for (auto& triple : columns.component) {
        triple[0] = triple[1] = triple[2] = -1;
    }
    columns.known.assign(header.fields.size(), true);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = upper(header.fields[f]);
        const auto where = field_reference(header, f, "");
        // Each accepted name only selects its slot; the check for duplicates and the assignment
        // after the chain then serve all names alike.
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
            // Names longer than four characters get index 0 and so fail the range check: A1234 is
            // refused without its digits being converted, which keeps atoi away from numbers too
            // large for an int.
            const int index = name.size() <= 4 ? std::atoi(name.c_str() + 1) : 0;
            if (index < 1 || index > max_components) {
                fail(where + ": column " + printable(header.fields[f]) + " names a component outside 1.." +
                     std::to_string(max_components));
            }
            // B3, for example, goes to component[2][1].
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
    // A value may come from a column or from an option but not from both, since neither has a
    // natural precedence. For DLL_ROUT12 the W, M, K1 and K2 columns are still -1 here, so only X
    // can clash.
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
    // X is the one value without a default; W, M, K1 and K2 fall back to fixed values in
    // evaluation_of.
    if (columns.x == -1 && !o.x) {
        fail("line " + std::to_string(header.line) + ": no column X, and no --x");
    }
    // Counts whole components from the first up to the first one with no columns. A component with
    // one or two of its three columns ends the run here.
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
    // Finds columns after a gap: with A1, B1, C1, A3, B3, C3 the count stops at 1, and this loop
    // then refuses component 3.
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
    // A record shorter than the header reads as if its missing cells were empty. The empty string
    // is static because the lambda returns a reference.
    auto cell = [&](int column) -> const std::string& {
        static const std::string empty;
        return column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? record.fields[column] : empty;
    };
    // Cells beyond the header or under an empty heading must be empty, so that stray data is
    // reported instead of ignored. The scan runs backwards, so the last such cell is the one
    // named.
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
        // The option or the default applies only when the column is absent. An empty cell in a
        // column that is present goes to parse_real, which refuses it.
        if (column == -1) {
            out = option.value_or(1.0);
            return std::nullopt;
        }
        if (auto reason = parse_real(cell(column), syntax_of(o), out)) {
            return field_reference(record, column, name) + ": " + *reason + (column == 0 ? comment_hint(record) : "");
        }
        return std::nullopt;
    };
    // Works like real, and also records in FROM whether the value came from a column, an option or
    // the default.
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
    // The first problem found is the one reported, so this order decides which message a record
    // with several bad cells gets.
    if (auto p = real(columns.x, o.x, "X", e.x)) return p;
    if (auto p = real(columns.w, o.w, "W", e.w)) return p;
    if (auto p = integer(columns.m, o.m, 0, "M", e.m, e.m_from)) return p;
    if (auto p = integer(columns.k1, o.k1, 1, "K1", e.k1, e.k1_from)) return p;
    if (auto p = integer(columns.k2, o.k2, 2, "K2", e.k2, e.k2_from)) return p;
    static const char* const value_names[3] = {"A", "B", "C"};
    // E is reused from record to record, so the count starts again here; array entries at or
    // beyond e.n may still hold an earlier record's values.
    e.n = 0;
    bool ended = false;
    for (int i = 0; i < columns.component_count; ++i) {
        const int* triple = columns.component[i];
        const int filled = !cell(triple[0]).empty() + !cell(triple[1]).empty() + !cell(triple[2]).empty();
        // Trailing empty components just make the call shorter. With three components in the
        // header, a record filling 1 and 2 gives n = 2, while one filling 1 and 3 is refused at
        // component 3.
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

// The records of a batch are evaluated in units of consecutive rows: a
// worker evaluates a whole unit and formats its output lines into the
// unit's own text, and the coordinator writes the units back in input
// order, one write each.  Units are large enough that handing them out
// costs nothing against their evaluation (one lock per unit), and small
// enough that every thread has several of a piece, so that the threads
// finish together however few rows a piece holds.
constexpr std::size_t unit_records = 4096;
constexpr std::size_t least_unit_records = 64;
constexpr std::size_t units_per_thread = 4;

std::size_t unit_size(std::size_t records, unsigned threads) {
    return std::clamp<std::size_t>(records / (units_per_thread * threads), least_unit_records, unit_records);
}
// Pieces read ahead of the one being written: the coordinator reads while
// the workers evaluate, within a bounded memory (each piece at most
// stream_piece_bytes of input).
constexpr std::size_t pieces_ahead = 2;

// A message about a record, to be written to standard error after the
// unit's text up to OFFSET (the end of that record's line).
struct unit_problem {
    std::size_t offset;
    std::string message;
};

// Records BEGIN..BEGIN+COUNT of a piece, and what their evaluation gave:
// DONE rows of output lines in TEXT (all of them unless a signal stopped
// the run), FAILED of them with a problem.
struct batch_unit {
    std::shared_ptr<const csv_document> piece;
    std::size_t begin = 0, count = 0;
    std::string text;
    std::vector<unit_problem> problems;
    std::size_t done = 0, failed = 0;
    bool returned = false;  // back from its worker
};

// Evaluates one record into its output line, as the batch prints it.
struct row_evaluator {
    const batch_columns& columns;
    const options& o;
    const loaded_routine& routine;
    progress_meter& progress;
    std::atomic<std::size_t>& evaluated;  // rows evaluated by every thread, for the progress line
    std::string empty_gradient;           // a row not evaluated has every derivative column empty
    csv_record record;
    host_call evaluation;  // the host's arrays of this thread's calls

    row_evaluator(const batch_columns& c, const options& opts, const loaded_routine& r, const std::string& header,
                  progress_meter& meter, std::atomic<std::size_t>& count)
        : columns(c), o(opts), routine(r), progress(meter), evaluated(count),
          empty_gradient(static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')), ',') {}

    void evaluate_unit(batch_unit& unit) {
        std::string accuracy;
        for (std::size_t r = 0; r < unit.count; ++r) {
            if (stop_requested() != 0) {
                return;
            }
            unit.piece->record(unit.begin + r, record);
            std::optional<double> result;
            std::optional<std::string> problem = evaluate_row(result, accuracy);
            unit.text += std::to_string(record.line);
            unit.text += ',';
            if (problem) {
                ++unit.failed;
                unit.text += o.error ? ",,,,," : o.mathematics ? ",," : "";
                unit.text += empty_gradient;
                unit.text += o.mathematics ? "," : "";
                unit.text += '\n';
                unit.problems.push_back({unit.text.size(), std::move(*problem)});
            } else {
                unit.text += formatted(*result, o.hex);
                if (o.error || o.mathematics) {
                    unit.text += ',';
                    unit.text += accuracy;
                }
                unit.text += '\n';
            }
            unit.done = r + 1;
            progress.update(evaluated.fetch_add(1) + 1);
        }
    }

    std::optional<std::string> evaluate_row(std::optional<double>& result, std::string& accuracy) {
        if (auto problem = evaluation_of(record, columns, o, evaluation)) {
            return problem;
        }
#if !defined(QUARRIX_HAVE_REFERENCE)
        (void)accuracy;  // the accuracy columns need the reference
#endif
#if defined(QUARRIX_HAVE_REFERENCE)
        // The mathematics alone: no routine call.
        if (o.mathematics) {
            const mathematics_answer answer = mathematics_of(evaluation, o.convolution);
            result = answer.value;
            accuracy = bound_text(answer.bound) + (answer.correctly_rounded ? ",yes" : ",no");
            if (o.gradient) {
                accuracy += gradient_columns(gradient_fields(evaluation, o.convolution, o.hex), evaluation.n,
                                             columns.component_count, o.convolution);
            }
            accuracy += ',';  // appended apart: GCC 12 warns falsely (-Wrestrict) about "," + text
            accuracy += bound_text(answer.absolute_bound);
            return std::nullopt;
        }
        if (o.reference) {
            result = quarrix::reference::mathematics_value(reference_call(evaluation, o.convolution));
            return std::nullopt;
        }
#endif
        result = routine(evaluation);
        if (!result) {
            return "line " + std::to_string(record.line) + ": the library did not write RES";
        }
#if defined(QUARRIX_HAVE_REFERENCE)
        if (o.error) {
            accuracy = accuracy_columns(assessment(evaluation, o.convolution, o.split, *result));
        }
#endif
        return std::nullopt;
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

// Writes the first DONE rows of UNIT (all of its rows but where a signal
// stopped it), its problems on standard error after the rows before them.
void write_unit(const batch_unit& unit) {
    std::size_t written = 0;
    for (const unit_problem& problem : unit.problems) {
        std::fwrite(unit.text.data() + written, 1, problem.offset - written, stdout);
        std::fflush(stdout);
        written = problem.offset;
        clear_progress_line();
        std::fprintf(stderr, "quarrix-eval: %s\n", problem.message.c_str());
    }
    std::fwrite(unit.text.data() + written, 1, unit.text.size() - written, stdout);
    std::fflush(stdout);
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
    // Rows already printed are written out before fail ends the run, which makes the row count in
    // the message true of the output.
    finish_output();
    fail((error.line > 0 ? "line " + std::to_string(error.line) + ": " : std::string()) + error.message +
         " (the input is a pipe, evaluated as it is read: the output holds its first " + std::to_string(rows) +
         " rows)");
}

}  // namespace

namespace {

// The batch's threads: the coordinator (the thread that runs the batch)
// reads the pieces, cuts them into units and writes the units back in
// input order; the workers evaluate units, and so does the coordinator
// when it has nothing to read or write.  One lock guards the queues; it
// is taken once per unit.
class batch_pipeline {
public:
    batch_pipeline(const options& o, const batch_columns& columns, const loaded_routine& routine,
                   progress_meter& progress, unsigned threads)
        : o_(o), columns_(columns), routine_(routine), progress_(progress), header_(derivative_header(o, columns)),
          threads_(threads) {}

    // Queues the records FIRST.. of PIECE.
    void add_piece(std::shared_ptr<const csv_document> piece, std::size_t first) {
        held lock(lock_);
        const std::size_t size = unit_size(piece->record_count() - first, threads_);
        for (std::size_t begin = first; begin < piece->record_count(); begin += size) {
            units_.push_back(std::make_unique<batch_unit>());
            batch_unit& unit = *units_.back();
            unit.piece = piece;
            unit.begin = begin;
            unit.count = std::min(size, piece->record_count() - begin);
            pending_.push_back(&unit);
        }
        lock_.notify_all();
    }

    // What the coordinator does between readings.
    enum class turn {
        write,      // write the units that are ready, in order, and read on
        make_room,  // write, and evaluate, until another piece may be read
        drain,      // write, and evaluate, until every queued unit is written
    };

    // Returns at once where a signal or a lack of memory stops the run.
    void coordinate(turn mode) {
        row_evaluator evaluator(columns_, o_, routine_, header_, progress_, evaluated_);
        for (;;) {
            held lock(lock_);
            if (stopped_locked()) {
                return;
            }
            if (!units_.empty() && units_.front()->returned) {
                std::unique_ptr<batch_unit> unit = std::move(units_.front());
                units_.pop_front();
                lock.unlock();
                failed_ += unit->failed;
                rows_ += unit->count;
                write_unit(*unit);
                continue;
            }
            if (mode == turn::write || units_.empty() || (mode == turn::make_room && may_read_locked())) {
                return;
            }
            if (!pending_.empty()) {
                batch_unit* unit = take_locked();
                lock.unlock();
                evaluate(evaluator, *unit);
                continue;
            }
            lock.wait();
        }
    }

    // Whether at most pieces_ahead pieces wait beyond the one being
    // written: the coordinator may read another.
    bool may_read() {
        held lock(lock_);
        return may_read_locked();
    }

    void out_of_memory_met() {
        held lock(lock_);
        out_of_memory_ = true;
        lock_.notify_all();
    }

    // A worker: evaluates units until the coordinator closes the queue.
    void work() {
        try {
            row_evaluator evaluator(columns_, o_, routine_, header_, progress_, evaluated_);
            held lock(lock_);
            for (;;) {
                if (closed_ || stopped_locked()) {
                    return;
                }
                if (pending_.empty()) {
                    lock.wait();
                    continue;
                }
                batch_unit* unit = take_locked();
                lock.unlock();
                evaluate(evaluator, *unit);
                lock.lock();
            }
        } catch (const std::bad_alloc&) {
            out_of_memory_met();
        }
    }

    // No more units: the workers end once they are idle.
    void close() {
        held lock(lock_);
        closed_ = true;
        lock_.notify_all();
    }

    // After a stop by a signal, once every worker has returned: the rows
    // evaluated before the first one that was not, written whole.
    void write_evaluated_rows() {
        for (const auto& unit : units_) {
            write_unit(*unit);
            if (!unit->returned || unit->done < unit->count) {
                return;
            }
        }
    }

    bool out_of_memory() {
        held lock(lock_);
        return out_of_memory_;
    }

    // A signal or a lack of memory has stopped the run: the coordinator
    // reads no more.
    bool stopped() {
        held lock(lock_);
        return stopped_locked();
    }
    std::size_t rows() const { return rows_; }
    std::size_t failed() const { return failed_; }

private:
    bool stopped_locked() const { return out_of_memory_ || stop_requested() != 0; }

    bool may_read_locked() const {
        std::size_t pieces = 0;
        const csv_document* last = nullptr;
        for (const auto& unit : units_) {
            if (unit->piece.get() != last) {
                last = unit->piece.get();
                ++pieces;
            }
        }
        return pieces <= pieces_ahead;
    }

    batch_unit* take_locked() {
        batch_unit* unit = pending_.front();
        pending_.pop_front();
        return unit;
    }

    void evaluate(row_evaluator& evaluator, batch_unit& unit) {
        evaluator.evaluate_unit(unit);
        held lock(lock_);
        unit.returned = true;
        lock_.notify_all();
    }

    const options& o_;
    const batch_columns& columns_;
    const loaded_routine& routine_;
    progress_meter& progress_;
    const std::string header_;
    const unsigned threads_;

    thread_lock lock_;  // and its condition: a unit queued or returned, the queue closed, a stop
    std::deque<std::unique_ptr<batch_unit>> units_;  // in input order, until written
    std::deque<batch_unit*> pending_;                // not yet taken
    bool closed_ = false, out_of_memory_ = false;
    std::size_t rows_ = 0, failed_ = 0;              // written
    std::atomic<std::size_t> evaluated_{0};
};

// Runs the coordinator on the first thread to start and the workers on
// the others (the first may be any of them; where no other thread could be
// made, this one is both).
struct batch_threads {
    batch_pipeline& pipeline;
    void (*coordinate)(void*);
    void* coordinator_context;
    std::atomic<bool> taken{false};

    void operator()() {
        if (!taken.exchange(true)) {
            // Nothing may leave this thread while the workers run.
            try {
                coordinate(coordinator_context);
            } catch (const std::bad_alloc&) {
                pipeline.out_of_memory_met();
            }
            pipeline.close();
        } else {
            pipeline.work();
        }
    }
};

// The file's bytes differ from the check pass's from piece AT (counted
// from 0) on; ROWS rows are written.
[[noreturn]] void input_changed(std::size_t at, std::size_t rows) {
    finish_output();
    fail("the input changed while it was read (its bytes differ from the first reading's from piece " +
         std::to_string(at + 1) + " on; the output holds the first " + std::to_string(rows) + " rows)");
}

}  // namespace

void evaluate_batch(const options& o, checked_batch_input& input, void (*address)(void)) {
    stop_on_signals();
    const loaded_routine routine{o.convolution, address};
    const unsigned usable = usable_processors();
    // A pipe's length is not known: its progress line has no time left.
    progress_meter progress(input.checked ? input.records - 1 : 0, !o.quiet && is_terminal(stderr));
    csv_stream stream(input.source, input.dialect);
    std::size_t pieces = 0;

    // The first piece holds the header: read here, before any thread
    // starts, so that a fault in it ends the run at once.
    auto first = std::make_shared<csv_document>();
    std::optional<batch_columns> columns;
    // A problem met while reading, acted on once every row before it is written.
    std::function<void()> failure;
    const auto check_piece = [&](const csv_document& piece, std::size_t rows) -> std::function<void()> {
        if (input.checked && (pieces >= input.pieces.size() || !(stream.read_so_far() == input.pieces[pieces]))) {
            const std::size_t at = pieces;
            return [at, rows] { input_changed(at, rows); };
        }
        if (const auto& error = piece.error()) {
            const csv_error e = *error;
            if (input.checked) {
                return [e] { fail_on(e); };  // the file changed between the two readings
            }
            return [e, rows] { fail_in_stream(e, rows); };
        }
        return {};
    };
    std::size_t queued_rows = 0;
    bool more = stream.next(*first);
    while (more && !columns) {
        if (auto problem = check_piece(*first, 0)) {
            problem();
        }
        ++pieces;
        if (first->record_count() > 0) {
            first->record(0, input.header);
            columns = columns_of(input.header, o);
            print_header(o, *columns);
            break;
        }
        more = stream.next(*first);
    }
    if (!columns) {
        fail("no records in the input (--batch needs a first record naming the columns)");
    }
    const unsigned thread_count = std::max(1u, std::min<unsigned>(o.threads != 0 ? o.threads : usable, usable));
    batch_pipeline pipeline(o, *columns, routine, progress, thread_count);
    pipeline.add_piece(first, 1);
    queued_rows += first->record_count() - 1;

    struct coordinator_state {
        batch_pipeline& pipeline;
        csv_stream& stream;
        std::size_t& pieces;
        std::size_t& queued_rows;
        std::function<void()>& failure;
        const std::function<std::function<void()>(const csv_document&, std::size_t)>& check_piece;
        bool more;
    } state{pipeline, stream, pieces, queued_rows, failure, check_piece, more};
    first.reset();
    batch_threads threads{pipeline,
                          [](void* context) {
                              auto& s = *static_cast<coordinator_state*>(context);
                              using turn = batch_pipeline::turn;
                              while (s.more && !s.pipeline.stopped()) {
                                  s.pipeline.coordinate(turn::write);
                                  if (!s.pipeline.may_read()) {
                                      s.pipeline.coordinate(turn::make_room);
                                      continue;
                                  }
                                  auto piece = std::make_shared<csv_document>();
                                  s.more = s.stream.next(*piece);
                                  if (!s.more) {
                                      break;
                                  }
                                  if (auto problem = s.check_piece(*piece, s.queued_rows)) {
                                      s.failure = std::move(problem);
                                      break;
                                  }
                                  ++s.pieces;
                                  s.queued_rows += piece->record_count();
                                  s.pipeline.add_piece(std::move(piece), 0);
                              }
                              s.pipeline.coordinate(turn::drain);
                          },
                          &state};
    run_on_threads(thread_count, threads);
    if (pipeline.out_of_memory()) {
        throw std::bad_alloc();
    }
    if (stop_requested() != 0) {
        pipeline.write_evaluated_rows();
        finish_output();
        clear_progress_line();
        end_by_signal(stop_requested());
    }
    if (failure) {
        failure();
    }
    const std::size_t rows = pipeline.rows();
    progress.finish(rows);
    finish_output();
    if (input.checked && (pieces != input.pieces.size() || input.pieces.empty() ||
                          !(stream.read_so_far() == input.pieces.back()))) {
        input_changed(pieces, rows);
    }
    if (input.checked && rows != input.records - 1) {
        fail("the input changed while it was read (" + std::to_string(input.records - 1) + " records checked, " +
             std::to_string(rows) + " evaluated)");
    }
    if (pipeline.failed() != 0) {
        fail(std::to_string(pipeline.failed()) + " of " + std::to_string(rows) + " records not evaluated");
    }
}

}  // namespace quarrix::cli
