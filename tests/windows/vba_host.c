/* What the VBA module vba/Quarrix.bas does in Excel, step for step, since
 * no Excel runs here:
 *
 *   - QuarrixLoad / QuarrixLoadMath: LoadLibraryW of each DLL by full path,
 *     from the folder x86 (32-bit) or x64 (64-bit) beside the workbook, or
 *     from the folder QUARRIX_DLL_FOLDER names ("\" added when missing);
 *     a failure is kept with its reason for =QUARRIX_LOAD_ERROR() (which
 *     tries the loads itself) and with what the folder held, never shown
 *     in a message box during recalculation, and tried again at the first
 *     call after the folder's contents change;
 *   - the Declare statements: the routine looked up in the DLL named by
 *     file name only, which Windows resolves to the module already loaded
 *     (the math exports by their plain names, stdcall on 32-bit);
 *   - the worksheet functions (EvaluateAll): the range's cells copied into
 *     Double arrays of 101 elements and passed as element 0, every argument
 *     by reference, RES set to the sentinel first; empty rows skipped
 *     wherever they stand, a range with no component #VALUE!; an error cell passed through; #VALUE! for a cell
 *     that is not a number; #NUM! for an index the routines cannot hold or
 *     a result left unwritten or not finite; #REF! when the DLLs could not
 *     be loaded; X (and W) as a range giving an array of results.
 *
 *   vba_host WORKBOOK_FOLDER [QUARRIX_DLL_FOLDER]
 *
 * prints one line per worksheet cell of its table: the formula's name, the
 * case and the value the cell shows (17 significant digits or the error),
 * then the text of =QUARRIX_LOAD_ERROR().
 *
 *   vba_host WORKBOOK_FOLDER --copy-from=FOLDER
 *
 * is the user who fixes a failed load: one cell (#REF!), the DLLs copied
 * from FOLDER into the workbook's x86 or x64 folder, the same cell again
 * (a recalculation) and =QUARRIX_LOAD_ERROR().
 */
#include <math.h>
#include <stdlib.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_math.h"

/* A worksheet cell as VBA's Variant sees it (Value2). */
typedef enum { CELL_NUMBER, CELL_TEXT, CELL_EMPTY, CELL_BOOLEAN, CELL_ERROR } cell_kind;
typedef struct {
    cell_kind kind;
    double number; /* the number, or the error's code */
} cell;

#define NUM(v) {CELL_NUMBER, (v)}
#define TEXT_CELL {CELL_TEXT, 0.0}
#define EMPTY_CELL {CELL_EMPTY, 0.0}
#define TRUE_CELL {CELL_BOOLEAN, 0.0}
#define NA_CELL {CELL_ERROR, 2042.0}

/* What a cell shows: a value or one of Excel's error values (xlErr codes). */
enum { SHOWS_VALUE = 0, ERR_REF = 2023, ERR_NUM = 2036, ERR_NA = 2042, ERR_VALUE = 2015 };
typedef struct {
    int error; /* SHOWS_VALUE or an xlErr code */
    double value;
} cell_result;

static const double unwritten = -1.79769313486231e+308; /* QUARRIX_UNWRITTEN */

static int tried = 0, loaded = 0, math_tried = 0, math_loaded = 0;
static char load_problem[4096] = "", math_load_problem[4096] = "";
static wchar_t load_state[4096], math_load_state[4096];
static const wchar_t* workbook_folder;
static const wchar_t* dll_folder;

/* QuarrixDllFolder. */
static void dll_folder_of(wchar_t* folder) {
    if (dll_folder && dll_folder[0]) {
        size_t length = wcslen(dll_folder);
        swprintf(folder, MAX_PATH, L"%ls%ls", dll_folder, dll_folder[length - 1] == L'\\' ? L"" : L"\\");
    } else {
#if defined(_WIN64)
        swprintf(folder, MAX_PATH, L"%ls\\x64\\", workbook_folder);
#else
        swprintf(folder, MAX_PATH, L"%ls\\x86\\", workbook_folder);
#endif
    }
}

/* LoadOne: "" on success, else the line saying why (appended to TRIED_TEXT). */
static int load_one(const wchar_t* folder, const wchar_t* name, char* tried_text, size_t size) {
    wchar_t path[MAX_PATH];
    swprintf(path, MAX_PATH, L"%ls%ls", folder, name);
    if (LoadLibraryW(path) == NULL) {
        char line[MAX_PATH + 64];
        snprintf(line, sizeof line, "\n%ls (Windows error %lu)", path, (unsigned long)GetLastError());
        strncat(tried_text, line, size - strlen(tried_text) - 1);
        return 0;
    }
    return 1;
}

/* FolderState: the folder and each file's size and time, "-" for one
 * that is not there. */
static void folder_state(const wchar_t* const* names, int count, wchar_t* state, size_t size) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    int i;
    dll_folder_of(folder);
    swprintf(state, size, L"%ls", folder);
    for (i = 0; i < count; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        wchar_t entry[96];
        swprintf(path, MAX_PATH, L"%ls%ls", folder, names[i]);
        if (GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
            swprintf(entry, 96, L"|%lu@%lu.%lu", (unsigned long)data.nFileSizeLow,
                     (unsigned long)data.ftLastWriteTime.dwHighDateTime,
                     (unsigned long)data.ftLastWriteTime.dwLowDateTime);
        } else {
            swprintf(entry, 96, L"|-");
        }
        wcsncat(state, entry, size - wcslen(state) - 1);
    }
}

/* LoadAll: NAMES from the DLL folder; on failure PROBLEM says HEADING,
 * what was tried and ADVICE for QUARRIX_LOAD_ERROR(), else it is empty. */
static int load_all(const wchar_t* const* names, int count, const char* heading, const char* advice,
                    char* problem, size_t size) {
    wchar_t folder[MAX_PATH];
    char why[2048] = "";
    int ok = 1, i;
    dll_folder_of(folder);
    for (i = 0; i < count; ++i) {
        ok = load_one(folder, names[i], why, sizeof why) && ok;
    }
    if (ok) {
        problem[0] = '\0';
    } else {
        snprintf(problem, size, "%s%s%s", heading, why, advice);
    }
    return ok;
}

/* QuarrixLoad(False) and QuarrixLoadMath(False): once, or again after a
 * failure once the folder's state has changed. */
static int load_when_changed(const wchar_t* const* names, int count, int* tried_flag, int* loaded_flag,
                             wchar_t* state, const char* heading, const char* advice, char* problem,
                             size_t problem_size) {
    wchar_t now[4096];
    if (!*loaded_flag) {
        folder_state(names, count, now, 4096);
        if (!*tried_flag || wcscmp(now, state) != 0) {
            *tried_flag = 1;
            wcscpy(state, now);
            *loaded_flag = load_all(names, count, heading, advice, problem, problem_size);
        }
    }
    return *loaded_flag;
}

static int quarrix_load(void) {
    static const wchar_t* const names[] = {L"Quarrix1_2.dll", L"Quarrix1_3.dll"};
    return load_when_changed(names, 2, &tried, &loaded, load_state, "Quarrix could not load its DLLs:",
                             "\nPut the folder x86 (32-bit Office) or x64 (64-bit Office) of the release archive "
                             "beside this workbook, or set QUARRIX_DLL_FOLDER in the module Quarrix; the next "
                             "recalculation (F9) tries again.",
                             load_problem, sizeof load_problem);
}

static int quarrix_load_math(void) {
    static const wchar_t* const names[] = {L"Quarrix_math.dll"};
    return load_when_changed(names, 1, &math_tried, &math_loaded, math_load_state,
                             "Quarrix could not load Quarrix_math.dll, which the QUARRIX_MATH_ functions need:", "",
                             math_load_problem, sizeof math_load_problem);
}

/* =QUARRIX_LOAD_ERROR(): tries the loads, then both reasons. */
static void show_load_error(void) {
    quarrix_load();
    quarrix_load_math();
    printf("QUARRIX_LOAD_ERROR(): %s%s%s\n", load_problem, load_problem[0] && math_load_problem[0] ? "\n" : "",
           math_load_problem);
}

/* The Declare: the DLL by file name, as VBA resolves Lib "Quarrix1_2.dll". */
static void (*declared(const char* library, const char* routine))(void) {
    HMODULE module = LoadLibraryA(library);
    return module ? (void (*)(void))(uintptr_t)GetProcAddress(module, routine) : NULL;
}

/* CellNumber: 0 with VALUE set, the cell's own error, or #VALUE!. */
static int cell_number(cell c, double* value) {
    if (c.kind == CELL_ERROR) {
        return (int)c.number;
    }
    if (c.kind != CELL_NUMBER) {
        return ERR_VALUE;
    }
    *value = c.number;
    return SHOWS_VALUE;
}

static int non_finite(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return (bits & UINT64_C(0x7ff0000000000000)) == UINT64_C(0x7ff0000000000000);
}

/* Whether row ROW of RANGE is empty in all three columns. */
static int empty_row(const cell (*range)[3], int row) {
    return range[row][0].kind == CELL_EMPTY && range[row][1].kind == CELL_EMPTY && range[row][2].kind == CELL_EMPTY;
}

/* ReadComponents: ROWS rows of three cells into arrays of 101; a range
 * taller than 101 rows refused when anything stands below the 101st (the
 * module asks Excel's COUNTA before it reads), else cut there; rows empty
 * in all three columns skipped wherever they stand; no component at all
 * #VALUE!. */
static int read_components(const cell (*range)[3], int rows, int columns, int32_t* n, double* a, double* b,
                           double* c) {
    int row, status;
    if (columns != 3) {
        return ERR_VALUE;
    }
    if (rows > 101) {
        for (row = 101; row < rows; ++row) {
            if (!empty_row(range, row)) {
                return ERR_NUM;
            }
        }
        rows = 101;
    }
    *n = 0;
    for (row = 0; row < rows; ++row) {
        if (empty_row(range, row)) {
            continue;  /* skipped wherever it stands */
        }
        if ((status = cell_number(range[row][0], &a[*n])) || (status = cell_number(range[row][1], &b[*n])) ||
            (status = cell_number(range[row][2], &c[*n]))) {
            return status;
        }
        ++*n;
    }
    return *n == 0 ? ERR_VALUE : SHOWS_VALUE;  /* a range with no component */
}

/* ReadOrders. */
static int read_orders(int32_t n, cell m, cell k1, cell k2, int32_t* order, int32_t* first, int32_t* second) {
    double mv = 0.0, k1v = 0.0, k2v = 0.0;
    int status;
    if ((status = cell_number(m, &mv)) || (status = cell_number(k1, &k1v)) || (status = cell_number(k2, &k2v))) {
        return status;
    }
    if (mv != floor(mv) || k1v != floor(k1v) || k2v != floor(k2v)) {
        return ERR_VALUE;
    }
    if (mv < -1 || mv > 20) {
        return ERR_NUM;
    }
    *order = (int32_t)mv;
    if (*order >= 0 && (k1v < 1 || k1v > n || k2v < 1 || k2v > n)) {
        return ERR_NUM;
    }
    if (*order >= 0) {
        *first = (int32_t)k1v;
        *second = (int32_t)k2v;
    }
    return SHOWS_VALUE;
}

typedef enum { ROUT12 = 1, ROUT = 2, MATH_ROUT12 = 3, MATH_ROUT = 4, MATH_ROUT12_D = 5, MATH_ROUT_D = 6 } quarrix_kind;

static int has_orders(quarrix_kind kind) { return kind == ROUT || kind == MATH_ROUT || kind == MATH_ROUT_D; }

typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout12_fn)(const int32_t*, const double*, const double*,
                                                                 const double*, const double*, double*, double*);
typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout_fn)(const int32_t*, const double*, const double*,
                                                               const double*, const double*, const double*,
                                                               const int32_t*, const int32_t*, const int32_t*,
                                                               double*, double*);
typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout12_d_fn)(const int32_t*, const double*, const double*,
                                                                   const double*, const double*, const int32_t*,
                                                                   const int32_t*, double*, double*);
typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout_d_fn)(const int32_t*, const double*, const double*,
                                                                 const double*, const double*, const double*,
                                                                 const int32_t*, const int32_t*, const int32_t*,
                                                                 const int32_t*, const int32_t*, double*, double*);

/* ReadParameter: "A", "B" or "C" and the component's number (1 to 3
 * digits), "X", or "W" for QUARRIX_MATH_ROUT_D, in either case; NULL
 * stands for a cell that is not text.  #VALUE! for anything else. */
static int read_parameter(const char* name, quarrix_kind kind, int32_t* parameter, int32_t* component) {
    static const char letters[] = "ABCXW";
    const char* found;
    size_t digits, i;
    if (name == NULL || name[0] == '\0') {
        return ERR_VALUE;
    }
    found = strchr(letters, name[0] >= 'a' && name[0] <= 'z' ? name[0] - 'a' + 'A' : name[0]);
    *parameter = found ? (int32_t)(found - letters) + 1 : 0;
    *component = 0;
    digits = strlen(name + 1);
    if (*parameter == 5 && kind != MATH_ROUT_D) {
        *parameter = 0;
    }
    if (*parameter >= 1 && *parameter <= 3) {
        if (digits < 1 || digits > 3) {
            *parameter = 0;
        }
        for (i = 1; i <= digits && *parameter; ++i) {
            if (name[i] < '0' || name[i] > '9') {
                *parameter = 0;
            }
        }
        if (*parameter) {
            *component = (int32_t)atoi(name + 1);
        }
    } else if (digits > 0) {
        *parameter = 0;
    }
    return *parameter ? SHOWS_VALUE : ERR_VALUE;
}

/* One worksheet function's inputs: the range, W and X, M, K1, K2, TRUE. */
typedef struct {
    const cell (*range)[3];
    int rows, columns;
    cell w, x, m, k1, k2;
    int want_bound;
    const char* parameter; /* the _D functions' parameter name */
} sheet_call;

/* EvaluateOne, after the components and orders are read. */
static cell_result evaluate_one(quarrix_kind kind, int32_t n, double* a, double* b, double* c, cell w, cell x,
                                int32_t order, int32_t first, int32_t second, int want_bound, int32_t parameter,
                                int32_t component) {
    cell_result r = {SHOWS_VALUE, 0.0};
    double wv = 0.0, xv = 0.0, res = unwritten, spare = 0.0, value = 0.0, bound = 0.0;
    int32_t status;
    if ((r.error = cell_number(x, &xv)) || (has_orders(kind) && (r.error = cell_number(w, &wv)))) {
        return r;
    }
    if (kind == ROUT12 || kind == ROUT) {
        if (kind == ROUT12) {
            ((DLL_ROUT12_FN)declared("Quarrix1_2.dll", "DLL_ROUT12"))(&n, &a[0], &b[0], &c[0], &xv, &spare, &res);
        } else {
            ((DLL_ROUT_FN)declared("Quarrix1_3.dll", "DLL_ROUT"))(&n, &a[0], &b[0], &c[0], &wv, &xv, &order, &first,
                                                                  &second, &res);
        }
        r.error = res == unwritten || non_finite(res) ? ERR_NUM : SHOWS_VALUE;
        r.value = res;
        return r;
    }
    if (kind == MATH_ROUT12) {
        status = ((math_rout12_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout12"))(
            &n, &a[0], &b[0], &c[0], &xv, &value, &bound);
    } else if (kind == MATH_ROUT) {
        status = ((math_rout_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout"))(
            &n, &a[0], &b[0], &c[0], &wv, &xv, &order, &first, &second, &value, &bound);
    } else if (kind == MATH_ROUT12_D) {
        status = ((math_rout12_d_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout12_derivative"))(
            &n, &a[0], &b[0], &c[0], &xv, &parameter, &component, &value, &bound);
    } else {
        status = ((math_rout_d_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout_derivative"))(
            &n, &a[0], &b[0], &c[0], &wv, &xv, &order, &first, &second, &parameter, &component, &value, &bound);
    }
    r.error = status != 0 || non_finite(bound) ? ERR_NUM : SHOWS_VALUE;
    r.value = want_bound ? bound : value;
    return r;
}

/* EvaluateAll for X given as COUNT cells (a column): COUNT results. */
static void evaluate_all(quarrix_kind kind, const sheet_call* call, const cell* xs, int count, cell_result* out) {
    double a[101] = {0}, b[101] = {0}, c[101] = {0};
    int32_t n = 0, order = 0, first = 0, second = 0, parameter = 0, component = 0;
    int status, i;
    status = read_components(call->range, call->rows, call->columns, &n, a, b, c);
    if (!status && has_orders(kind)) {
        status = read_orders(n, call->m, call->k1, call->k2, &order, &first, &second);
    }
    if (!status && (kind == MATH_ROUT12_D || kind == MATH_ROUT_D)) {
        status = read_parameter(call->parameter, kind, &parameter, &component);
    }
    /* A one-value W or X that is no number: its error before the DLLs are
     * needed, as for the components (one error value per kind of bad
     * argument, with or without the DLLs). */
    if (!status) {
        double ignored;
        status = cell_number(call->w, &ignored);
        if (!status && count == 1) {
            status = cell_number(xs[0], &ignored);
        }
    }
    if (!status && !((kind == ROUT12 || kind == ROUT) ? quarrix_load() : quarrix_load_math())) {
        status = ERR_REF;
    }
    for (i = 0; i < count; ++i) {
        if (status) {
            out[i].error = status;
            continue;
        }
        out[i] = evaluate_one(kind, n, a, b, c, call->w, xs[i], order, first, second, call->want_bound, parameter,
                              component);
    }
}

static const char* error_name(int error) {
    switch (error) {
        case ERR_VALUE:
            return "#VALUE!";
        case ERR_NUM:
            return "#NUM!";
        case ERR_NA:
            return "#N/A";
        case ERR_REF:
            return "#REF!";
        default:
            return "#?";
    }
}

static void show_result(const char* formula, const char* what, cell_result r) {
    if (r.error == SHOWS_VALUE) {
        printf("%s %s: %.17g\n", formula, what, r.value);
    } else {
        printf("%s %s: %s\n", formula, what, error_name(r.error));
    }
}

static const char* const names[] = {"",
                                    "QUARRIX_ROUT12",
                                    "QUARRIX_ROUT",
                                    "QUARRIX_MATH_ROUT12",
                                    "QUARRIX_MATH_ROUT",
                                    "QUARRIX_MATH_ROUT12_D",
                                    "QUARRIX_MATH_ROUT_D"};

static void show(quarrix_kind kind, const char* what, sheet_call call) {
    cell_result r;
    evaluate_all(kind, &call, &call.x, 1, &r);
    show_result(names[kind], what, r);
}

/* The sheet: the README's three components, and ranges with what users put in them. */
static const cell base[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NUM(1.0), NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_text[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), TEXT_CELL, NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_empty[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NUM(1.0), EMPTY_CELL}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_boolean[1][3] = {{NUM(1.0), TRUE_CELL, NUM(1.0)}};
static const cell with_na[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NA_CELL, NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell trailing_empty[5][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NUM(1.0), NUM(1.0)},
                                          {NUM(0.5), NUM(0.8), NUM(2.0)}, {EMPTY_CELL, EMPTY_CELL, EMPTY_CELL},
                                          {EMPTY_CELL, EMPTY_CELL, EMPTY_CELL}};
static const cell empty_between[4][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {EMPTY_CELL, EMPTY_CELL, EMPTY_CELL},
                                         {NUM(25.0), NUM(1.0), NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell all_empty[2][3] = {{EMPTY_CELL, EMPTY_CELL, EMPTY_CELL}, {EMPTY_CELL, EMPTY_CELL, EMPTY_CELL}};
static const cell zero_b[1][3] = {{NUM(1.0), NUM(0.0), NUM(1.0)}};
static cell many[102][3];
static cell tall[300][3]; /* three components, then empty rows: a whole-column reference */

static sheet_call rout12_call(const cell (*range)[3], int rows, int columns, cell x) {
    sheet_call call = {range, rows, columns, NUM(0.0), x, NUM(0.0), NUM(0.0), NUM(0.0), 0, NULL};
    return call;
}

static sheet_call rout_call(const cell (*range)[3], int rows, cell w, cell x, cell m, cell k1, cell k2) {
    sheet_call call = {range, rows, 3, w, x, m, k1, k2, 0, NULL};
    return call;
}

/* The user who fixes a failed load: a cell, the DLLs copied into the
 * workbook's folder, the cell again (a recalculation), the load error. */
static int fix_and_recalculate(const char* from) {
    static const wchar_t* const names[] = {L"Quarrix1_2.dll", L"Quarrix1_3.dll", L"Quarrix_math.dll"};
    wchar_t source[MAX_PATH], folder[MAX_PATH], from_path[MAX_PATH], to_path[MAX_PATH];
    int i;
    MultiByteToWideChar(CP_ACP, 0, from, -1, source, MAX_PATH);
    show(ROUT12, "(A1:C3, 2) before the DLLs are there", rout12_call(base, 3, 3, (cell)NUM(2.0)));
    dll_folder_of(folder);
    CreateDirectoryW(folder, NULL);
    for (i = 0; i < 3; ++i) {
        swprintf(from_path, MAX_PATH, L"%ls\\%ls", source, names[i]);
        swprintf(to_path, MAX_PATH, L"%ls%ls", folder, names[i]);
        if (!CopyFileW(from_path, to_path, FALSE)) {
            fprintf(stderr, "cannot copy %ls\n", from_path);
            return 1;
        }
    }
    show(ROUT12, "(A1:C3, 2) after they are copied", rout12_call(base, 3, 3, (cell)NUM(2.0)));
    show(MATH_ROUT12, "(A1:C3, 2) after they are copied", rout12_call(base, 3, 3, (cell)NUM(2.0)));
    show_load_error();
    return 0;
}

int main(int argc, char** argv) {
    static wchar_t workbook[MAX_PATH], configured[MAX_PATH];
    const cell two = NUM(2.0), one_half = NUM(1.5), eight = NUM(8.0), one = NUM(1.0), three = NUM(3.0);
    const cell x_column[3] = {NUM(1.0), NUM(2.0), TEXT_CELL};
    cell_result column[3];
    sheet_call call;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: vba_host WORKBOOK_FOLDER [QUARRIX_DLL_FOLDER]\n");
        return 2;
    }
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, workbook, MAX_PATH);
    if (argc > 2 && strncmp(argv[2], "--copy-from=", 12) != 0) {
        MultiByteToWideChar(CP_ACP, 0, argv[2], -1, configured, MAX_PATH);
    }
    workbook_folder = workbook;
    dll_folder = configured;
    if (argc > 2 && strncmp(argv[2], "--copy-from=", 12) == 0) {
        return fix_and_recalculate(argv[2] + 12);
    }
    for (i = 0; i < 102; ++i) {
        many[i][0].kind = many[i][1].kind = many[i][2].kind = CELL_NUMBER;
        many[i][0].number = many[i][1].number = many[i][2].number = 1.0;
    }
    for (i = 0; i < 300; ++i) {
        int k;
        for (k = 0; k < 3; ++k) {
            tall[i][k] = i < 3 ? base[i][k] : (cell)EMPTY_CELL;
        }
    }
    show(ROUT12, "(A1:C3, 2)", rout12_call(base, 3, 3, two));
    show(ROUT12, "(A1:C1, 2)", rout12_call(base, 1, 3, two));
    show(ROUT12, "text in B2", rout12_call(with_text, 3, 3, two));
    show(ROUT12, "empty C2", rout12_call(with_empty, 3, 3, two));
    show(ROUT12, "TRUE in B1", rout12_call(with_boolean, 1, 3, two));
    show(ROUT12, "#N/A in B2", rout12_call(with_na, 3, 3, two));
    show(ROUT12, "X text", rout12_call(base, 3, 3, (cell)TEXT_CELL));
    show(ROUT12, "X #N/A", rout12_call(base, 3, 3, (cell)NA_CELL));
    show(ROUT12, "two columns", rout12_call(base, 3, 2, two));
    show(ROUT12, "two empty rows after the last", rout12_call(trailing_empty, 5, 3, two));
    show(ROUT12, "an empty row between", rout12_call(empty_between, 4, 3, two));
    show(ROUT12, "an empty range", rout12_call(all_empty, 2, 3, two));
    show(ROUT12, "102 rows", rout12_call((const cell(*)[3])many, 102, 3, two));
    show(ROUT12, "300 rows, 3 of them used", rout12_call((const cell(*)[3])tall, 300, 3, two));
    show(ROUT12, "101 rows", rout12_call((const cell(*)[3])many, 101, 3, two));
    show(ROUT12, "B = 0 (NaN)", rout12_call(zero_b, 1, 3, two));
    call = rout12_call(base, 3, 3, two);
    evaluate_all(ROUT12, &call, x_column, 3, column);
    for (i = 0; i < 3; ++i) {
        char what[64];
        snprintf(what, sizeof what, "X in a column, row %d", i + 1);
        show_result(names[ROUT12], what, column[i]);
    }
    show(ROUT, "(A1:C3, 1.5, 2, 8, 1, 3)", rout_call(base, 3, one_half, two, eight, one, three));
    show(ROUT, "M = 0, K1 = K2 = 2", rout_call(base, 3, one_half, two, (cell)NUM(0.0), two, two));
    show(ROUT, "M = -1, K1 = K2 = 99", rout_call(base, 3, one_half, two, (cell)NUM(-1.0), (cell)NUM(99.0), (cell)NUM(99.0)));
    show(ROUT, "M = 21", rout_call(base, 3, one_half, two, (cell)NUM(21.0), one, three));
    show(ROUT, "K2 = 4", rout_call(base, 3, one_half, two, eight, one, (cell)NUM(4.0)));
    show(ROUT, "K1 = 0", rout_call(base, 3, one_half, two, eight, (cell)NUM(0.0), three));
    show(ROUT, "M = 2.5", rout_call(base, 3, one_half, two, (cell)NUM(2.5), one, three));
    show(ROUT, "M #N/A", rout_call(base, 3, one_half, two, (cell)NA_CELL, one, three));
    show(ROUT, "W text", rout_call(base, 3, (cell)TEXT_CELL, two, eight, one, three));
    show(ROUT, "text in B2", rout_call(with_text, 3, one_half, two, eight, one, three));
    show(ROUT, "B = 0 (NaN)", rout_call(zero_b, 1, one_half, two, eight, one, one));
    show(MATH_ROUT12, "(A1:C3, 2)", rout12_call(base, 3, 3, two));
    call = rout12_call(base, 3, 3, two);
    call.want_bound = 1;
    show(MATH_ROUT12, "(A1:C3, 2, TRUE)", call);
    show(MATH_ROUT12, "B = 0 (no real value)", rout12_call(zero_b, 1, 3, two));
    show(MATH_ROUT, "(A1:C3, 1.5, 2, 8, 1, 3)", rout_call(base, 3, one_half, two, eight, one, three));
    call = rout_call(base, 3, one_half, two, eight, one, three);
    call.want_bound = 1;
    show(MATH_ROUT, "(A1:C3, 1.5, 2, 8, 1, 3, TRUE)", call);
    show(MATH_ROUT, "M = -1", rout_call(base, 3, one_half, two, (cell)NUM(-1.0), one, three));
    {
        /* The derivatives, by parameter name. */
        static const char* const rout_names[] = {"B2", "b2", "A1", "C3", "X", "W", "D1", "A4", "A0", "B", "X1", NULL};
        static const char* const rout12_names[] = {"X", "C2", "W", NULL};
        char what[64];
        for (i = 0; i < (int)(sizeof rout_names / sizeof rout_names[0]); ++i) {
            call = rout_call(base, 3, one_half, two, eight, one, three);
            call.parameter = rout_names[i];
            snprintf(what, sizeof what, "(A1:C3, 1.5, 2, 8, 1, 3, %s)", rout_names[i] ? rout_names[i] : "a number");
            show(MATH_ROUT_D, what, call);
        }
        call = rout_call(base, 3, one_half, two, eight, one, three);
        call.parameter = "B2";
        call.want_bound = 1;
        show(MATH_ROUT_D, "(A1:C3, 1.5, 2, 8, 1, 3, B2, TRUE)", call);
        for (i = 0; i < (int)(sizeof rout12_names / sizeof rout12_names[0]); ++i) {
            call = rout12_call(base, 3, 3, two);
            call.parameter = rout12_names[i];
            snprintf(what, sizeof what, "(A1:C3, 2, %s)", rout12_names[i] ? rout12_names[i] : "a number");
            show(MATH_ROUT12_D, what, call);
        }
    }
    show_load_error();
    return 0;
}
