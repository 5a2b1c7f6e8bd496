// The console report of a benchmark program, keeping each benchmark's time
// per iteration (real time, or CPU time when asked) for the ratios the
// program prints at the end: the median when the runs are repeated, else the
// last run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
public:
    explicit TimesReporter(bool cpuTime = false) : cpuTime_(cpuTime) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            (median ? medians_ : last_)[run.run_name.function_name + "/" + run.run_name.args] =
                cpuTime_ ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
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
    bool cpuTime_;
    std::map<std::string, double> last_;
    std::map<std::string, double> medians_;
};

// Also keeps every repetition's times (and counters) per benchmark function,
// for the ratio of two functions per repetition pair: with random
// interleaving the runs of one repetition round lie side by side, so the n-th
// run of each is a pair.
class PairsReporter : public TimesReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        TimesReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string& function = run.run_name.function_name;
            real_[function].push_back(run.GetAdjustedRealTime());
            cpu_[function].push_back(run.GetAdjustedCPUTime());
            for (const auto& counter : run.counters) counters_[function + "/" + counter.first].push_back(counter.second);
        }
    }

protected:
    // Every repetition's time per iteration, in the benchmark's unit.
    const std::vector<double>& RealTimes(const std::string& function) { return real_[function]; }
    const std::vector<double>& CPUTimes(const std::string& function) { return cpu_[function]; }
    const std::vector<double>& Counters(const std::string& function, const std::string& counter)
    {
        return counters_[function + "/" + counter];
    }

    // "what: ratio median 1.234x, spread 0.900x .. 1.500x" over the pairs.
    static void PrintRatios(const char* what, const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size() && i < b.size(); i++) ratios.push_back(a[i] / b[i]);
        if (ratios.empty()) return;
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %s: ratio median %.3fx, spread %.3fx .. %.3fx\n", what, Median(ratios), ratios.front(),
                    ratios.back());
    }
    static double Median(std::vector<double> values)
    {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> real_;
    std::map<std::string, std::vector<double>> cpu_;
    std::map<std::string, std::vector<double>> counters_;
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

// The same, with the given --benchmark_* flags added when the command line
// has none of its own.
inline bool RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
                          std::vector<std::string> defaults)
{
    std::vector<char*> args(argv, argv + argc);
    bool flags = false;
    for (int i = 1; i < argc; i++) flags = flags || std::strncmp(argv[i], "--benchmark_", 12) == 0;
    if (!flags)
        for (std::string& flag : defaults) args.push_back(&flag[0]);
    const int count = int(args.size());
    args.push_back(nullptr);
    return RunBenchmarks(count, args.data(), reporter);
}
