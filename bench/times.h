// The console report of a benchmark program, keeping each benchmark's time
// per iteration for the ratios the program prints at the end: the median when
// the runs are repeated, else the last run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            (median ? medians_ : last_)[run.run_name.function_name + "/" + run.run_name.args] =
                run.GetAdjustedRealTime();
        }
    }

protected:
    // By "function/argument"; 0 when it did not run.
    double Time(const std::string& name) const
    {
        auto median = medians_.find(name);
        if (median != medians_.end()) return median->second;
        auto it = last_.find(name);
        return it == last_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> last_;
    std::map<std::string, double> medians_;
};

// Runs what the command line selects, reporting to `reporter`; false on an
// argument the library does not know.
inline bool RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
