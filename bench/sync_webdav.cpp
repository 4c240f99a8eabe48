// A sync's time against its floor, the bare GET + PUT of the same file: both against Debian's
// Apache with mod_dav on 127.0.0.1 (tests/sync/webdav-server.sh), over libcurl as the desktop
// sends them. Before every iteration (untimed) the server's file is put back to the same N days,
// with a time stamp old enough for a strong ETag, and the device holds those days and one more:
// each sync then reads, checks, merges and writes the N + 1 days, and the floor reads the file
// and writes the same N + 1 days' bytes with the same If-Match. Prints the medians and their
// ratio after the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/net/curl_transport.hpp"
#include "sync/history.hpp"
#include "sync/protocol.hpp"

namespace {

// main fills both in before it runs a benchmark; putBack and the two benchmarks read them, so the
// server has to be up and its port known first.
std::string gDir, gUrl;
const char* kUser = "bench";
const char* kPassword = "bench-pass";

// The same arguments give the same bytes, and the entries of saveWith(days, 0) all stand unchanged
// in saveWith(days, 1), so a merge of the two adds one day. Dates do not repeat within a year's 28
// * 12 = 336 entries: i = 335 gives 28/12/2020 and i = 336 gives 1/1/2021.
std::string saveWith(int days, int extra) {
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    long total = 0;
    const int n = days + extra;
    for (int i = 0; i < n; ++i) {
        const int pushUps = 20 + i % 30;
        total += pushUps;
        dates += std::to_string(i) + "=\"" + std::to_string(1 + i % 28) + "/" +
                 std::to_string(1 + (i / 28) % 12) + "/" + std::to_string(2020 + i / 336) + "\"\n";
        counts += std::to_string(i) + "=" + std::to_string(pushUps) + "\n";
    }
    return "[save1]\nFirsttime=0\nProgress=211\nTotal=" + std::to_string(total) +
           "\nDay=" + std::to_string(n) + "\n" + dates + counts;
}

void putBack(const std::string& text) {
    const std::string path = gDir + "/dav/savedata.ini";
    // The temporary stream is closed at the end of this statement, so the bytes are written before
    // the time is set below; a later flush would renew the time.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), 0644);
    // If-Match compares tags strongly, so a weak ETag would make the conditional PUT fail.
    const std::time_t past = std::time(nullptr) - 10;
    const struct timespec times[2] = {{past, 0}, {past, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The keys are "sync/35", "floor/35" and so on; main builds the same strings to read them.
std::map<std::string, std::vector<double>> gTimes;  // name -> seconds per iteration

void BM_Sync(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    const std::string server = saveWith(days, 0), local = saveWith(days, 1);
    const vantor::sync::History history = vantor::sync::saveFileHistory();
    for (auto _ : state) {
        putBack(server);
        // The transport is built after the clock starts, here as in the floor, so its set-up costs
        // count on both sides.
        const auto start = std::chrono::steady_clock::now();
        vantor::net::CurlTransport transport({kUser, kPassword});
        vantor::sync::Run run(gUrl, local, history);
        const vantor::sync::Outcome outcome =
            vantor::sync::runSync(run, [&](const auto& r) { return transport.send(r); });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only a sync that wrote exactly once compares with the floor's one PUT, so any other
        // outcome ends the benchmark before its time is recorded.
        if (outcome.result != vantor::sync::Result::Synced || outcome.writes != 1) {
            state.SkipWithError(("the sync did not write once: " + outcome.line).c_str());
            break;
        }
        // The benchmarks are registered with UseManualTime, so this value is what the library
        // reports and putBack stays out of it.
        state.SetIterationTime(seconds);
        gTimes["sync/" + std::to_string(days)].push_back(seconds);
    }
}

void BM_BareGetPut(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    // Both texts are made before the loop, so the floor's time holds no merging; that work counts
    // in the sync alone.
    const std::string server = saveWith(days, 0);
    // The bytes the sync writes: the merged file.
    const std::string merged = vantor::sync::saveFileHistory().merge(saveWith(days, 1), server);
    for (auto _ : state) {
        putBack(server);
        const auto start = std::chrono::steady_clock::now();
        vantor::net::CurlTransport transport({kUser, kPassword});
        vantor::sync::Request get;
        get.url = gUrl;
        const vantor::sync::Response got = transport.send(get);
        vantor::sync::Request put;
        put.method = vantor::sync::Request::Method::Put;
        put.url = gUrl;
        // The PUT needs the tag from the GET's answer, so the two requests run strictly one after
        // the other.
        put.ifMatch = got.etag;
        put.body = merged;
        const vantor::sync::Response written = transport.send(put);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The integer division accepts the whole 2xx class: 201 and 204 both give 2, while 412, a
        // failed If-Match, gives 4.
        if (got.status != 200 || written.status / 100 != 2) {
            state.SkipWithError("the bare GET + PUT failed");
            break;
        }
        state.SetIterationTime(seconds);
        gTimes["floor/" + std::to_string(days)].push_back(seconds);
    }
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: index 30 of 60.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns the raw status of std::system, which is good for a comparison with 0 but is not the exit
// code itself.
int run(const std::string& command) {
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/vantor-bench-dav-XXXXXX";
    // mkdtemp writes the chosen letters into pattern, which is why it is an array and not a
    // pointer to a literal.
    if (::mkdtemp(pattern) == nullptr) return 1;
    gDir = pattern;
    const std::string script = VANTOR_SOURCE_DIR "/tests/sync/webdav-server.sh";
    const std::string portFile = gDir + "/port";
    // The script reads the password from its standard input, and its output, the port, goes to
    // portFile.
    if (run("echo " + std::string(kPassword) + " | bash '" + script + "' start '" + gDir + "' " +
            kUser + " > '" + portFile + "'") != 0) {
        std::fprintf(stderr, "the WebDAV server did not start\n");
        return 1;
    }
    std::string port;
    std::ifstream(portFile) >> port;
    gUrl = "http://127.0.0.1:" + port + "/dav/savedata.ini";
    for (const int days : {35, 1000}) {
        // A fixed count of iterations makes each median rest on the same 60 samples.
        benchmark::RegisterBenchmark("BM_Sync", BM_Sync)
            ->Arg(days)
            ->Iterations(60)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_BareGetPut", BM_BareGetPut)
            ->Arg(days)
            ->Iterations(60)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server is stopped before the folder it was started with is deleted.
    run("bash '" + script + "' stop '" + gDir + "'");
    std::filesystem::remove_all(gDir);

    std::printf("\n%-6s %14s %18s %7s\n", "days", "sync (ms)", "GET + PUT (ms)", "ratio");
    for (const int days : {35, 1000}) {
        // A benchmark left out by a filter has no samples: its median is 0, and the ratio is then
        // printed as 0 instead of dividing by zero.
        const double sync = median(gTimes["sync/" + std::to_string(days)]) * 1000;
        const double floor = median(gTimes["floor/" + std::to_string(days)]) * 1000;
        std::printf("%-6d %14.3f %18.3f %7.2f\n", days, sync, floor, floor > 0 ? sync / floor : 0);
    }
    return 0;
}
