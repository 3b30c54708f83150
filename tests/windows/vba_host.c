/* What the VBA module vba/Quarrix.bas does in Excel, step for step, since
 * no Excel runs here:
 *
 *   - QuarrixLoad: LoadLibraryW of each DLL by full path, from the folder
 *     x86 (32-bit) or x64 (64-bit) beside the workbook, or from the folder
 *     QUARRIX_DLL_FOLDER names; on failure the message box's text;
 *   - the Declare statements: the routine looked up in the DLL named by
 *     file name only, which Windows resolves to the module already loaded;
 *   - QUARRIX_ROUT12 / QUARRIX_ROUT: the range's cells copied into Double
 *     arrays of 101 elements and passed as element 0, every argument by
 *     reference, RES set to the sentinel first; #VALUE! for a cell that is
 *     not a number, #NUM! for an index the routines cannot hold, a result
 *     left unwritten or not finite, #N/A when the DLLs could not be loaded.
 *
 *   vba_host WORKBOOK_FOLDER [QUARRIX_DLL_FOLDER]
 *
 * prints one line per worksheet cell of its table: the formula's name, the
 * case and the value the cell shows (17 significant digits or the error).
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_math.h"

/* A worksheet cell as VBA's Variant sees it. */
typedef enum { CELL_NUMBER, CELL_TEXT, CELL_EMPTY, CELL_BOOLEAN } cell_kind;
typedef struct {
    cell_kind kind;
    double number;
} cell;

#define NUM(v) {CELL_NUMBER, (v)}
#define TEXT_CELL {CELL_TEXT, 0.0}
#define EMPTY_CELL {CELL_EMPTY, 0.0}
#define TRUE_CELL {CELL_BOOLEAN, 0.0}

/* Worksheet errors, and a value. */
typedef enum { CELL_VALUE, ERROR_VALUE, ERROR_NUM, ERROR_NA } cell_result_kind;
typedef struct {
    cell_result_kind kind;
    double value;
} cell_result;

static const double unwritten = -1.79769313486231e+308; /* QUARRIX_UNWRITTEN */

static int loaded = 0, failed = 0, math_loaded = 0, math_failed = 0;

/* QuarrixDllFolder. */
static void dll_folder_of(const wchar_t* workbook, const wchar_t* configured, wchar_t* folder) {
    if (configured && configured[0]) {
        swprintf(folder, MAX_PATH, L"%ls", configured);
    } else {
#if defined(_WIN64)
        swprintf(folder, MAX_PATH, L"%ls\\x64\\", workbook);
#else
        swprintf(folder, MAX_PATH, L"%ls\\x86\\", workbook);
#endif
    }
}

/* QuarrixLoadMath. */
static int quarrix_load_math(const wchar_t* workbook, const wchar_t* configured) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (math_loaded) {
        return 1;
    }
    dll_folder_of(workbook, configured, folder);
    swprintf(path, MAX_PATH, L"%lsQuarrix_math.dll", folder);
    if (LoadLibraryW(path) != NULL) {
        math_loaded = 1;
    } else if (!math_failed) {
        math_failed = 1;
        printf("MsgBox: Quarrix could not load %ls (Windows error %lu).\n", path, (unsigned long)GetLastError());
    }
    return math_loaded;
}

/* QuarrixLoad. */
static int quarrix_load(const wchar_t* workbook, const wchar_t* configured) {
    static const wchar_t* const names[2] = {L"Quarrix1_2.dll", L"Quarrix1_3.dll"};
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    char tried[4096] = "";
    int i;
    if (loaded) {
        return 1;
    }
    dll_folder_of(workbook, configured, folder);
    for (i = 0; i < 2; ++i) {
        swprintf(path, MAX_PATH, L"%ls%ls", folder, names[i]);
        if (LoadLibraryW(path) == NULL) {
            char line[MAX_PATH + 64];
            snprintf(line, sizeof line, "\n%ls (Windows error %lu)", path, (unsigned long)GetLastError());
            strncat(tried, line, sizeof tried - strlen(tried) - 1);
        }
    }
    if (tried[0] == '\0') {
        loaded = 1;
    } else if (!failed) {
        failed = 1;
        printf("MsgBox: Quarrix could not load its DLLs:%s\n", tried);
    }
    return loaded;
}

/* The Declare: the DLL by file name, as VBA resolves Lib "Quarrix1_2.dll". */
static void (*declared(const char* library, const char* routine))(void) {
    HMODULE module = LoadLibraryA(library);
    return module ? (void (*)(void))(uintptr_t)GetProcAddress(module, routine) : NULL;
}

static int cell_number(cell c, double* value) {
    if (c.kind != CELL_NUMBER) {
        return 0;
    }
    *value = c.number;
    return 1;
}

static int non_finite(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return (bits & UINT64_C(0x7ff0000000000000)) == UINT64_C(0x7ff0000000000000);
}

/* ReadComponents: ROWS rows of three cells into arrays of 101. */
static cell_result_kind read_components(const cell (*range)[3], int rows, int columns, int32_t* n, double* a,
                                        double* b, double* c) {
    int row;
    if (columns != 3) {
        return ERROR_VALUE;
    }
    *n = rows;
    if (rows > 101) {
        return ERROR_NUM;
    }
    for (row = 0; row < rows; ++row) {
        if (!(cell_number(range[row][0], &a[row]) && cell_number(range[row][1], &b[row]) &&
              cell_number(range[row][2], &c[row]))) {
            return ERROR_VALUE;
        }
    }
    return CELL_VALUE;
}

static cell_result result_of(double res) {
    cell_result r = {CELL_VALUE, res};
    if (res == unwritten || non_finite(res)) {
        r.kind = ERROR_NUM;
    }
    return r;
}

static const wchar_t* workbook_folder;
static const wchar_t* dll_folder;

static cell_result quarrix_rout12(const cell (*range)[3], int rows, int columns, cell x) {
    double A[101] = {0}, B[101] = {0}, C[101] = {0}, xv, SPARE = 0.0, RES;
    int32_t N = 0;
    cell_result r = {CELL_VALUE, 0.0};
    DLL_ROUT12_FN routine;
    if ((r.kind = read_components(range, rows, columns, &N, A, B, C)) != CELL_VALUE) {
        return r;
    }
    if (!cell_number(x, &xv)) {
        r.kind = ERROR_VALUE;
        return r;
    }
    if (!quarrix_load(workbook_folder, dll_folder) || !(routine = (DLL_ROUT12_FN)declared("Quarrix1_2.dll", "DLL_ROUT12"))) {
        r.kind = ERROR_NA;
        return r;
    }
    RES = unwritten;
    routine(&N, &A[0], &B[0], &C[0], &xv, &SPARE, &RES);
    return result_of(RES);
}

static cell_result quarrix_rout(const cell (*range)[3], int rows, int columns, cell w, cell x, cell m, cell k1,
                                cell k2) {
    double A[101] = {0}, B[101] = {0}, C[101] = {0}, wv, xv, mv, k1v, k2v, RES;
    int32_t N = 0, order, first = 0, second = 0;
    cell_result r = {CELL_VALUE, 0.0};
    DLL_ROUT_FN routine;
    if ((r.kind = read_components(range, rows, columns, &N, A, B, C)) != CELL_VALUE) {
        return r;
    }
    if (!(cell_number(w, &wv) && cell_number(x, &xv) && cell_number(m, &mv) && cell_number(k1, &k1v) &&
          cell_number(k2, &k2v))) {
        r.kind = ERROR_VALUE;
        return r;
    }
    if (mv != floor(mv) || k1v != floor(k1v) || k2v != floor(k2v)) {
        r.kind = ERROR_VALUE;
        return r;
    }
    if (mv < -1 || mv > 20) {
        r.kind = ERROR_NUM;
        return r;
    }
    order = (int32_t)mv;
    if (order >= 0 && (k1v < 1 || k1v > N || k2v < 1 || k2v > N)) {
        r.kind = ERROR_NUM;
        return r;
    }
    if (order >= 0) {
        first = (int32_t)k1v;
        second = (int32_t)k2v;
    }
    if (!quarrix_load(workbook_folder, dll_folder) || !(routine = (DLL_ROUT_FN)declared("Quarrix1_3.dll", "DLL_ROUT"))) {
        r.kind = ERROR_NA;
        return r;
    }
    RES = unwritten;
    routine(&N, &A[0], &B[0], &C[0], &wv, &xv, &order, &first, &second, &RES);
    return result_of(RES);
}

typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout12_fn)(const int32_t*, const double*, const double*,
                                                                 const double*, const double*, double*, double*);
typedef int32_t(QUARRIX_MATH_BY_REFERENCE_CALL* math_rout_fn)(const int32_t*, const double*, const double*,
                                                               const double*, const double*, const double*,
                                                               const int32_t*, const int32_t*, const int32_t*,
                                                               double*, double*);

/* MathCell: the value, or the bound when asked; #NUM! for a refused call
 * or an unknown magnitude. */
static cell_result math_cell(int32_t status, double value, double bound, int want_bound) {
    cell_result r = {CELL_VALUE, want_bound ? bound : value};
    if (status != 0 || non_finite(bound)) {
        r.kind = ERROR_NUM;
    }
    return r;
}

static cell_result quarrix_math_rout12(const cell (*range)[3], int rows, int columns, cell x, int want_bound) {
    double A[101] = {0}, B[101] = {0}, C[101] = {0}, xv, value = 0.0, bound = 0.0;
    int32_t N = 0, status;
    cell_result r = {CELL_VALUE, 0.0};
    math_rout12_fn routine;
    if ((r.kind = read_components(range, rows, columns, &N, A, B, C)) != CELL_VALUE) {
        return r;
    }
    if (!cell_number(x, &xv)) {
        r.kind = ERROR_VALUE;
        return r;
    }
    if (!quarrix_load_math(workbook_folder, dll_folder) ||
        !(routine = (math_rout12_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout12"))) {
        r.kind = ERROR_NA;
        return r;
    }
    status = routine(&N, &A[0], &B[0], &C[0], &xv, &value, &bound);
    return math_cell(status, value, bound, want_bound);
}

static cell_result quarrix_math_rout(const cell (*range)[3], int rows, cell w, cell x, int32_t order, int32_t first,
                                     int32_t second, int want_bound) {
    double A[101] = {0}, B[101] = {0}, C[101] = {0}, wv, xv, value = 0.0, bound = 0.0;
    int32_t N = 0, status;
    cell_result r = {CELL_VALUE, 0.0};
    math_rout_fn routine;
    if ((r.kind = read_components(range, rows, 3, &N, A, B, C)) != CELL_VALUE) {
        return r;
    }
    if (!(cell_number(w, &wv) && cell_number(x, &xv))) {
        r.kind = ERROR_VALUE;
        return r;
    }
    if (!quarrix_load_math(workbook_folder, dll_folder) ||
        !(routine = (math_rout_fn)declared("Quarrix_math.dll", "quarrix_math_by_reference_rout"))) {
        r.kind = ERROR_NA;
        return r;
    }
    status = routine(&N, &A[0], &B[0], &C[0], &wv, &xv, &order, &first, &second, &value, &bound);
    return math_cell(status, value, bound, want_bound);
}

static void show(const char* formula, const char* what, cell_result r) {
    static const char* const errors[] = {"", "#VALUE!", "#NUM!", "#N/A"};
    if (r.kind == CELL_VALUE) {
        printf("%s %s: %.17g\n", formula, what, r.value);
    } else {
        printf("%s %s: %s\n", formula, what, errors[r.kind]);
    }
}

/* The sheet: the README's three components, and ranges with what users put in them. */
static const cell base[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NUM(1.0), NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_text[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), TEXT_CELL, NUM(1.0)}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_empty[3][3] = {{NUM(1.0), NUM(1.0), NUM(1.0)}, {NUM(25.0), NUM(1.0), EMPTY_CELL}, {NUM(0.5), NUM(0.8), NUM(2.0)}};
static const cell with_boolean[1][3] = {{NUM(1.0), TRUE_CELL, NUM(1.0)}};
static const cell zero_b[1][3] = {{NUM(1.0), NUM(0.0), NUM(1.0)}};
static cell many[102][3];

int main(int argc, char** argv) {
    static wchar_t workbook[MAX_PATH], configured[MAX_PATH];
    const cell two = NUM(2.0), one_half = NUM(1.5), eight = NUM(8.0), one = NUM(1.0), three = NUM(3.0);
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: vba_host WORKBOOK_FOLDER [QUARRIX_DLL_FOLDER]\n");
        return 2;
    }
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, workbook, MAX_PATH);
    if (argc > 2) {
        MultiByteToWideChar(CP_ACP, 0, argv[2], -1, configured, MAX_PATH);
    }
    workbook_folder = workbook;
    dll_folder = configured;
    for (i = 0; i < 102; ++i) {
        many[i][0].kind = many[i][1].kind = many[i][2].kind = CELL_NUMBER;
        many[i][0].number = many[i][1].number = many[i][2].number = 1.0;
    }
    show("QUARRIX_ROUT12", "(A1:C3, 2)", quarrix_rout12(base, 3, 3, two));
    show("QUARRIX_ROUT12", "(A1:C1, 2)", quarrix_rout12(base, 1, 3, two));
    show("QUARRIX_ROUT12", "text in B2", quarrix_rout12(with_text, 3, 3, two));
    show("QUARRIX_ROUT12", "empty C2", quarrix_rout12(with_empty, 3, 3, two));
    show("QUARRIX_ROUT12", "TRUE in B1", quarrix_rout12(with_boolean, 1, 3, two));
    show("QUARRIX_ROUT12", "X text", quarrix_rout12(base, 3, 3, (cell)TEXT_CELL));
    show("QUARRIX_ROUT12", "two columns", quarrix_rout12(base, 3, 2, two));
    show("QUARRIX_ROUT12", "102 rows", quarrix_rout12((const cell(*)[3])many, 102, 3, two));
    show("QUARRIX_ROUT12", "101 rows", quarrix_rout12((const cell(*)[3])many, 101, 3, two));
    show("QUARRIX_ROUT12", "B = 0 (NaN)", quarrix_rout12(zero_b, 1, 3, two));
    show("QUARRIX_ROUT", "(A1:C3, 1.5, 2, 8, 1, 3)", quarrix_rout(base, 3, 3, one_half, two, eight, one, three));
    show("QUARRIX_ROUT", "M = 0, K1 = K2 = 2", quarrix_rout(base, 3, 3, one_half, two, (cell)NUM(0.0), two, two));
    show("QUARRIX_ROUT", "M = -1, K1 = K2 = 99", quarrix_rout(base, 3, 3, one_half, two, (cell)NUM(-1.0), (cell)NUM(99.0), (cell)NUM(99.0)));
    show("QUARRIX_ROUT", "M = 21", quarrix_rout(base, 3, 3, one_half, two, (cell)NUM(21.0), one, three));
    show("QUARRIX_ROUT", "K2 = 4", quarrix_rout(base, 3, 3, one_half, two, eight, one, (cell)NUM(4.0)));
    show("QUARRIX_ROUT", "K1 = 0", quarrix_rout(base, 3, 3, one_half, two, eight, (cell)NUM(0.0), three));
    show("QUARRIX_ROUT", "M = 2.5", quarrix_rout(base, 3, 3, one_half, two, (cell)NUM(2.5), one, three));
    show("QUARRIX_ROUT", "W text", quarrix_rout(base, 3, 3, (cell)TEXT_CELL, two, eight, one, three));
    show("QUARRIX_ROUT", "text in B2", quarrix_rout(with_text, 3, 3, one_half, two, eight, one, three));
    show("QUARRIX_ROUT", "B = 0 (NaN)", quarrix_rout(zero_b, 1, 3, one_half, two, eight, one, one));
    show("QUARRIX_MATH_ROUT12", "(A1:C3, 2)", quarrix_math_rout12(base, 3, 3, two, 0));
    show("QUARRIX_MATH_ROUT12", "(A1:C3, 2, TRUE)", quarrix_math_rout12(base, 3, 3, two, 1));
    show("QUARRIX_MATH_ROUT12", "B = 0 (no real value)", quarrix_math_rout12(zero_b, 1, 3, two, 0));
    show("QUARRIX_MATH_ROUT", "(A1:C3, 1.5, 2, 8, 1, 3)", quarrix_math_rout(base, 3, one_half, two, 8, 1, 3, 0));
    show("QUARRIX_MATH_ROUT", "(A1:C3, 1.5, 2, 8, 1, 3, TRUE)", quarrix_math_rout(base, 3, one_half, two, 8, 1, 3, 1));
    show("QUARRIX_MATH_ROUT", "M = -1", quarrix_math_rout(base, 3, one_half, two, -1, 0, 0, 0));
    return 0;
}
