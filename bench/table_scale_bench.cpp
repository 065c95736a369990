// What open, one appended, changed or deleted record and a pack cost as a table grows: wall time
// and peak resident memory at 100,000, 1,000,000 and 3,000,000 records; with --cli, what users run
// too: quorvane-cli's append of one record, first ten rows in tag order, dbf-info and a filtered
// count, beside `cat` of the table (from the page cache) and pgdbf when it is installed.
//
//   table_scale_bench [--sizes=100000,1000000,3000000] [--runs=3] [--dir=DIR] [--cli=QUORVANE_CLI]
//
// Every measurement runs in a process of its own (this program started again), so that its peak
// memory (getrusage of that process, reported by wait4) is the operation's and not what an
// earlier one left behind. The driver itself stays small. Tables are written once into DIR
// (default: a scratch directory removed at the end) and kept there when DIR is given.
#include "engine/table.h"

#include "talkgroup_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ------------------------------------------------------------------ one operation (child side)

// Runs `op` on `path` and prints the milliseconds it took. Writes open the table first, the
// way a command does; the time is the write's alone, the memory the whole process's.
int runOperation(const std::string& op, const std::string& path, long seed) {
    if (op == "none") { // what a process of this program costs before any table
        std::printf("0\n");
        return 0;
    }
    Table t;
    t.setPath(path);
    if (op == "pack" || op == "mark") t.setExclusive(true);
    Clock::time_point start = Clock::now();
    t.open();
    if (op == "open") {
        t.First();
        std::string v = t.getString("System");
        std::printf("%.3f\n", msSince(start));
        return v.empty() ? 1 : 0;
    }
    if (op == "mark") { // every tenth record deleted, ahead of a pack
        TableBatch batch(t);
        for (long r = 1; r <= t.RecCount(); r += 10) {
            t.GoTo(r);
            t.Delete();
        }
        std::printf("0\n");
        return 0;
    }
    const long recno = 1 + static_cast<long>((uint64_t(seed) * 2654435761u) % uint64_t(t.RecCount()));
    t.GoTo(recno);
    start = Clock::now();
    if (op == "append") {
        t.Append();
        t.setString("System", "Zulu Bench");
        t.setString("TalkgroupS", "00000000042");
        if (!t.Post()) return 1;
    } else if (op == "change") {
        t.Edit();
        t.setString("System", "Changed " + std::to_string(recno % 97));
        if (!t.Post()) return 1;
    } else if (op == "delete") {
        t.Delete();
    } else if (op == "pack") {
        if (!t.Pack()) {
            std::fprintf(stderr, "%s\n", t.lastError().c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
    }
    t.close();
    std::printf("%.3f\n", msSince(start));
    return 0;
}

// ------------------------------------------------------------------ driver

struct Result {
    double ms = 0;
    long peakKb = 0;
    bool ok = false;
};

// Starts this program again for one operation; its time from its output, its peak from wait4.
Result spawn(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        std::string self = fs::read_symlink("/proc/self/exe").string();
        argv.push_back(self.data());
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        std::_Exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    Result r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.ms = std::atof(out.c_str());
    r.peakKb = usage.ru_maxrss;
    return r;
}

// Median time and largest peak over `runs` processes.
Result measure(const std::string& op, const std::string& path, int runs) {
    std::vector<double> times;
    Result worst;
    worst.ok = true;
    for (int i = 0; i < runs; ++i) {
        Result r = spawn({"--op=" + op, "--file=" + path, "--seed=" + std::to_string(i + 1)});
        if (!r.ok) return r;
        times.push_back(r.ms);
        worst.peakKb = std::max(worst.peakKb, r.peakKb);
    }
    std::sort(times.begin(), times.end());
    worst.ms = times[times.size() / 2];
    return worst;
}

void report(const char* op, long records, const Result& r, uintmax_t fileBytes) {
    if (!r.ok) {
        std::printf("%-8s %10ld  failed\n", op, records);
        return;
    }
    std::printf("%-8s %10ld %12.1f %12.1f %12.1f\n", op, records, r.ms, r.peakKb / 1024.0,
                double(fileBytes) / (1024.0 * 1024.0));
    std::fflush(stdout);
}

// ------------------------------------------------------------------ other programs (driver side)

struct Run {
    double wallMs = 0, cpuMs = 0, firstLinesMs = 0;
    long peakKb = 0;
    bool ok = false;
};

double cpuMsOf(const struct rusage& u) {
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0);
}

// Runs `argv` with `input` on standard input. Its output is read and dropped; after `lines` lines
// (0: all) the pipe is closed, as `| head` does, and the program ends on its next write.
Run runProgram(const std::vector<std::string>& argv, const std::string& input, int lines) {
    int in[2], out[2];
    if (::pipe(in) || ::pipe(out)) return {};
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) std::perror("write");
    ::close(in[1]);
    Run r;
    char buf[65536];
    int seen = 0;
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        if (lines == 0) continue;
        seen += int(std::count(buf, buf + n, '\n'));
        if (seen >= lines) {
            r.firstLinesMs = msSince(start);
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.wallMs = msSince(start);
    r.cpuMs = cpuMsOf(usage);
    r.peakKb = usage.ru_maxrss;
    r.ok = lines > 0 ? seen >= lines : (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return r;
}

// The median run of `runs` (by wall time, or by time to the first lines when asked for them).
Run medianRun(int runs, const std::function<Run()>& once) {
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) {
        all.push_back(once());
        if (!all.back().ok) return all.back();
    }
    std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) {
        return a.firstLinesMs + a.wallMs < b.firstLinesMs + b.wallMs;
    });
    return all[all.size() / 2];
}

void reportRun(const char* what, long records, const Run& r, double shownMs) {
    if (!r.ok) {
        std::printf("%-12s %10ld  failed\n", what, records);
        return;
    }
    std::printf("%-12s %10ld %12.1f %12.1f %12.1f\n", what, records, shownMs, r.peakKb / 1024.0, r.cpuMs);
    std::fflush(stdout);
}

void measureCli(const std::string& cli, const std::string& path, long records, int runs) {
    const std::string tag = kTagName;
    Run r = medianRun(runs, [&] { return runProgram({cli, "dbf-append", path}, "Zulu Bench\t42\n", 0); });
    reportRun("cli-append", records, r, r.wallMs);
    r = medianRun(runs, [&] {
        return runProgram({cli, "dbf-query", path, "--order", tag, "--fields", "System,Talkgroup"}, "", 10);
    });
    reportRun("cli-first10", records, r, r.firstLinesMs);
    r = medianRun(runs, [&] { return runProgram({cli, "dbf-info", path}, "", 0); });
    reportRun("cli-info", records, r, r.wallMs);
    const Run count = medianRun(runs, [&] {
        return runProgram({cli, "dbf-query", path, "--filter", "UPPER(SYSTEM)=\"HARBOR\"", "--count"}, "", 0);
    });
    reportRun("cli-count", records, count, count.wallMs);
    const Run cat = medianRun(runs, [&] { return runProgram({"cat", path}, "", 0); });
    reportRun("cat", records, cat, cat.wallMs);
    std::printf("%-12s %10ld %12.2f\n", "count/cat", records, count.wallMs / cat.wallMs);
    if (records <= 1000000 && ::access("/usr/bin/pgdbf", X_OK) == 0) {
        const Run pg = medianRun(runs, [&] { return runProgram({"/usr/bin/pgdbf", path}, "", 0); });
        reportRun("pgdbf", records, pg, pg.wallMs);
        std::printf("%-12s %10ld %12.2f\n", "pgdbf/count", records, pg.wallMs / count.wallMs);
    }
}

std::vector<long> parseSizes(std::string_view text) {
    std::vector<long> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        out.push_back(std::atol(std::string(text.substr(0, comma)).c_str()));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string op, file, dirArg, cli;
    long seed = 1, make = 0;
    std::vector<long> sizes{100000, 1000000, 3000000};
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view flag) { return std::string(a.substr(flag.size())); };
        if (a.rfind("--op=", 0) == 0)
            op = value("--op=");
        else if (a.rfind("--file=", 0) == 0)
            file = value("--file=");
        else if (a.rfind("--seed=", 0) == 0)
            seed = std::atol(value("--seed=").c_str());
        else if (a.rfind("--make=", 0) == 0)
            make = std::atol(value("--make=").c_str());
        else if (a.rfind("--sizes=", 0) == 0)
            sizes = parseSizes(value("--sizes="));
        else if (a.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(value("--runs=").c_str()));
        else if (a.rfind("--dir=", 0) == 0)
            dirArg = value("--dir=");
        else if (a.rfind("--cli=", 0) == 0)
            cli = value("--cli=");
        else {
            std::fprintf(
                stderr,
                "usage: table_scale_bench [--sizes=N,...] [--runs=N] [--dir=DIR] [--cli=QUORVANE_CLI]\n");
            return 2;
        }
    }
    try {
        if (make > 0) {
            writeSizedTable(file, make);
            std::printf("0\n");
            return 0;
        }
        if (!op.empty()) return runOperation(op, file, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    fs::path dir = dirArg;
    const bool scratch = dirArg.empty();
    if (scratch) {
        std::string pattern = (fs::temp_directory_path() / "qvscale-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        dir = pattern;
    }
    std::printf("%-8s %10s %12s %12s %12s\n", "what", "records", "ms", "peak MB", "file MB");
    if (!cli.empty())
        std::printf("(cli-* and other programs: ms, peak MB, CPU ms; cli-first10: ms to the 10th line)\n");
    report("start", 0, measure("none", "", 1), 0);
    for (long n : sizes) {
        const std::string path = (dir / ("SCALE" + std::to_string(n) + ".DBF")).string();
        if (!fs::exists(path)) {
            Result made = spawn({"--make=" + std::to_string(n), "--file=" + path});
            if (!made.ok) {
                std::fprintf(stderr, "cannot write the %ld-record table\n", n);
                return 1;
            }
        }
        const uintmax_t bytes = fs::file_size(path);
        report("open", n, measure("open", path, runs), bytes);
        report("append", n, measure("append", path, runs), bytes);
        report("change", n, measure("change", path, runs), bytes);
        report("delete", n, measure("delete", path, runs), bytes);
        if (!cli.empty()) measureCli(cli, path, n, runs);
        if (n == 1000000) {
            // A copy, so the table stays for the next run: every tenth record deleted, then packed.
            const std::string work = (dir / "WORK.DBF").string();
            fs::copy_file(path, work, fs::copy_options::overwrite_existing);
            const std::string cdx = fs::path(path).replace_extension(".CDX").string();
            if (fs::exists(cdx))
                fs::copy_file(cdx, (dir / "WORK.CDX").string(), fs::copy_options::overwrite_existing);
            spawn({"--op=mark", "--file=" + work});
            report("pack", n, measure("pack", work, 1), fs::file_size(work));
        }
    }
    std::error_code ec;
    fs::remove(dir / "WORK.DBF", ec);
    fs::remove(dir / "WORK.CDX", ec);
    if (scratch) fs::remove_all(dir, ec);
    return 0;
}
