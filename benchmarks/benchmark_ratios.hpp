// A console reporter that ends with a table of ratios: each run's time
// (the minimum over repetitions where there are several) over the time of
// the run of the same family and arguments whose kind is the reference,
// the names being FAMILY:KIND/ARGUMENTS.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quarrix::benchmarks {

inline double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

struct ratio_reporter : benchmark::ConsoleReporter {
    std::string reference_kind;
    std::string title;
    std::map<std::string, double> seconds;  // by run name

    ratio_reporter(std::string reference, std::string heading)
        : reference_kind(std::move(reference)), title(std::move(heading)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") {
                continue;
            }
            std::string name = run.benchmark_name();
            for (const char* suffix : {"_min", "/iterations:2"}) {
                const auto cut = name.find(suffix);
                name = cut == std::string::npos ? name : name.substr(0, cut);
            }
            seconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", title.c_str());
        for (const auto& [name, time] : seconds) {
            const auto slash = name.find('/');
            const std::string family = name.substr(0, name.find(':'));
            const std::string kind = name.substr(name.find(':') + 1, slash - name.find(':') - 1);
            const std::string reference = family + ":" + reference_kind + name.substr(slash);
            if (kind == reference_kind || !seconds.count(reference)) {
                continue;
            }
            std::printf("  %-40s %10.2fx\n", name.c_str(), time / seconds[reference]);
        }
    }
};

}  // namespace quarrix::benchmarks
