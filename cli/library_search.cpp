#include "library_search.hpp"

#include <string>
#include <vector>

#include "csv_reader.hpp"
#include "platform.hpp"

namespace quarrix::cli {

namespace {

#if defined(_WIN32)
const char* const library_files[2] = {"Quarrix1_2.dll", "Quarrix1_3.dll"};
#else
const char* const library_files[2] = {"libQuarrix1_2.so", "libQuarrix1_3.so"};
#endif

// --library names a file as every file argument does: a bare name is the
// file in the working directory (never the system loader's search).
void* load_named_library(const std::string& given) {
    std::string path = given;
    if (path.find_first_of("/\\") == std::string::npos) {
        path = "./" + path;
    }
    const auto kind = kind_of(path);
    if (kind == path_kind::missing) {
        fail("cannot load the library " + printable(given) + ": no such file");
    }
    if (kind == path_kind::directory) {
        fail("cannot load the library " + printable(given) + ": is a directory");
    }
    std::string reason;
    void* library = open_library(path, reason);
    if (library == nullptr) {
        fail("cannot load the library " + printable(given) + ": " + printable(reason));
    }
    return library;
}

}  // namespace

// Without --library: $QUARRIX_LIBRARY_DIR (empty is unset; a folder that is
// not there is an error, never a silent fall-back), then the executable's
// own folder (where the Windows kit puts the DLLs beside quarrix-eval.exe),
// then the library folder beside it ($ORIGIN/../LIBDIR, installed and in
// the build tree), each by absolute path, and only then the system loader
// by file name.  The loader reads LD_LIBRARY_PATH before the run path, and
// an empty entry there is the working directory, so the absolute
// candidates come first: a file of the same name in the working directory
// is not loaded.
namespace {

// Where the library of one routine is looked for, in order; a
// QUARRIX_LIBRARY_DIR that is not a folder in PROBLEM.
std::vector<std::string> library_candidates(bool convolution, std::string& problem) {
    const std::string file = library_files[convolution ? 1 : 0];
    std::vector<std::string> candidates;
    if (const auto dir = environment_value("QUARRIX_LIBRARY_DIR"); dir && !dir->empty()) {
        if (kind_of(*dir) != path_kind::directory) {
            problem = "QUARRIX_LIBRARY_DIR is " + printable(*dir) + ", which is not a folder (unset it, or name the "
                      "folder that holds " + file + ")";
            return {};
        }
        candidates.push_back(*dir + "/" + file);
    }
    if (const std::string here = executable_directory(); !here.empty()) {
        candidates.push_back(here + "/" + file);
#if !defined(_WIN32)
        candidates.push_back(here + "/" + QUARRIX_BIN_TO_LIB + "/" + file);
        if (std::string(QUARRIX_BIN_TO_LIB) != "../lib") {
            candidates.push_back(here + "/../lib/" + file);
        }
#endif
    }
#if !defined(_WIN32)
    candidates.push_back(file);  // the system's search, no folder given
#endif
    return candidates;
}

bool has_folder(const std::string& path) { return path.find_first_of("/\\") != std::string::npos; }

}  // namespace

std::string library_that_loads(bool convolution) {
    std::string problem;
    for (const std::string& path : library_candidates(convolution, problem)) {
        if (!has_folder(path)) {
            return path + " (through the system's search)";
        }
        if (kind_of(path) == path_kind::other) {
            return path;
        }
    }
    return problem.empty() ? std::string("none found") : problem;
}

void* load_library(const options& o) {
    if (!o.library.empty()) {
        return load_named_library(o.library);
    }
    std::string problem;
    const std::vector<std::string> candidates = library_candidates(o.convolution, problem);
    if (!problem.empty()) {
        fail(problem);
    }
    std::string tried;
    for (const std::string& path : candidates) {
        // A bare name goes to the loader's search; one with a folder must exist.
        if (has_folder(path) && kind_of(path) != path_kind::other) {
            tried += (tried.empty() ? "" : "; ") + printable(path) + ": no such file";
            continue;
        }
        std::string reason;
        if (void* library = open_library(path, reason)) {
            return library;
        }
        tried += (tried.empty() ? "" : "; ") + printable(path) + ": " + printable(reason);
    }
    fail("cannot load the library (tried " + tried + "); name it with --library");
}

}  // namespace quarrix::cli
