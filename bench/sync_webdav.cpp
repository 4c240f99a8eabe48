// A sync's time against its floor, over a real WebDAV folder: Debian's Apache with mod_dav on
// 127.0.0.1 (tests/sync/webdav-server.sh), both over libcurl as the desktop sends them.
//
// The case: one training day added on this device since the last sync. The folder holds N days
// (as the sync wrote them, each day's device told); the device's save file holds those and one
// more. The sync is what the desktop's command line and worker run: the local side made from
// the save file (sync/generation.hpp), the protocol (GET, check, merge, conditional PUT, the
// read-back), and the install of its outcome through the store. The floor is the cheapest
// program doing the same visible work: a bare GET, the PUT of the same N + 1 days' bytes with
// the GET's If-Match, and the same confirming GET. Before every run (untimed) the server's
// file is put back, old enough for a strong ETag. The device's app is running, its store
// warm, as the window's is when it syncs by itself; the sync leaves its file as it is.
//
// The runs interleave, the floor and the sync in turn at each length, so that a machine busy
// for a moment weighs on both alike. Prints each length's medians and their ratio.
// usage: bench_sync_webdav [RUNS]   (default 21 runs of each at each length)
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/curl_transport.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "sync/generation.hpp"
#include "sync/history.hpp"
#include "sync/install.hpp"
#include "sync/protocol.hpp"

namespace {

std::string gDir, gUrl;
const char* kUser = "bench";
const char* kPassword = "bench-pass";
constexpr const char* kDevice = "benchdev";

// A save file of `days` days, the first `told` of them told apart as this device's.
std::string saveWith(int days, int told) {
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    long total = 0;
    for (int i = 0; i < days; ++i) {
        const int pushUps = 20 + i % 30;
        total += pushUps;
        dates += std::to_string(i) + "=\"" + std::to_string(1 + i % 28) + "/" +
                 std::to_string(1 + (i / 28) % 12) + "/" + std::to_string(1800 + i / 336) + "\"\n";
        counts += std::to_string(i) + "=" + std::to_string(pushUps) + "\n";
    }
    std::string sync;
    if (told > 0)
        sync = "[Sync]\nDays=\"" + std::string(kDevice) + "*" + std::to_string(told) + "\"\n";
    return "[save1]\nFirsttime=0\nProgress=211\nTotal=" + std::to_string(total) +
           "\nDay=" + std::to_string(days) + "\n" + sync + dates + counts;
}

void writeOld(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), 0644);
    const std::time_t past = std::time(nullptr) - 10;
    const struct timespec times[2] = {{past, 0}, {past, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One sync as the desktop makes it; its time in ms, or a negative number when it did not write
// once and confirm.
double syncOnce(vantor::IniStore& store, const std::string& server) {
    writeOld(gDir + "/dav/savedata.ini", server);
    const std::filesystem::path& device = store.folder();
    const vantor::sync::History history = vantor::sync::saveFileHistory();
    const auto start = Clock::now();
    store.open(vantor::save::kFileName);
    const std::string text = store.text().value_or("");
    store.close();
    vantor::sync::LocalSide side = vantor::sync::localSide(device, text);
    vantor::net::CurlTransport transport({kUser, kPassword});
    vantor::sync::Run run(gUrl, std::move(side.text), history, std::move(side.generation));
    const vantor::sync::Outcome outcome =
        vantor::sync::runSync(run, [&](const auto& r) { return transport.send(r); });
    const bool installed = vantor::sync::install(store, text, outcome, history);
    const double ms = since(start);
    if (outcome.result != vantor::sync::Result::Synced || outcome.writes != 1 || !installed) {
        std::fprintf(stderr, "sync: %s (%d writes)\n", outcome.line.c_str(), outcome.writes);
        return -1;
    }
    return ms;
}

// The floor: GET, the PUT of `body` with the GET's If-Match, the confirming GET.
double floorOnce(const std::string& server, const std::string& body) {
    writeOld(gDir + "/dav/savedata.ini", server);
    const auto start = Clock::now();
    vantor::net::CurlTransport transport({kUser, kPassword});
    vantor::sync::Request get;
    get.url = gUrl;
    const vantor::sync::Response got = transport.send(get);
    vantor::sync::Request put;
    put.method = vantor::sync::Request::Method::Put;
    put.url = gUrl;
    put.ifMatch = got.etag;
    put.body = body;
    const vantor::sync::Response written = transport.send(put);
    const vantor::sync::Response back = transport.send(get);
    const double ms = since(start);
    if (got.status != 200 || written.status / 100 != 2 || back.body != body) {
        std::fprintf(stderr, "floor: %d %d %s\n", got.status, written.status, got.detail.c_str());
        return -1;
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Returns the raw status of std::system, which is good for a comparison with 0 but is not the exit
// code itself.
int run(const std::string& command) {
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    char pattern[] = "/tmp/vantor-bench-dav-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    ::chmod(pattern, 0755);  // as root the server's workers run as nobody and must reach it
    gDir = pattern;
    const std::string script = VANTOR_SOURCE_DIR "/tests/sync/webdav-server.sh";
    const std::string portFile = gDir + "/port";
    if (run("echo " + std::string(kPassword) + " | bash '" + script + "' start '" + gDir +
            "/server' " + kUser + " > '" + portFile + "'") != 0) {
        std::fprintf(stderr, "the WebDAV server did not start\n");
        return 1;
    }
    std::string port;
    std::ifstream(portFile) >> port;
    gDir += "/server";
    gUrl = "http://127.0.0.1:" + port + "/dav/savedata.ini";
    const std::filesystem::path device = std::string(pattern) + "/device";
    std::filesystem::create_directories(device);
    vantor::save::HistoryState state;
    state.device = kDevice;
    vantor::save::writeHistoryState(device, state);

    std::printf("%-8s %12s %12s %7s   (medians of %d interleaved runs)\n", "days", "sync (ms)",
                "floor (ms)", "ratio", runs);
    int status = 0;
    for (const int days : {35, 1000, 10000, 100000}) {
        const std::string server = saveWith(days, days);
        const std::string local = saveWith(days + 1, days);
        // The bytes the sync writes: the server's days and the new one, told as this device's.
        const std::string body = saveWith(days + 1, days + 1);
        // The device's app runs: its store has read the save file, as the window's has when a
        // sync starts by itself.
        writeOld((device / "savedata.ini").string(), local);
        vantor::IniStore store(device);
        store.open(vantor::save::kFileName);
        store.close();
        std::vector<double> syncs, floors;
        // Untimed first rounds: the server's workers and the file's pages warm for both.
        for (int r = 0; r < 3; ++r) {
            syncOnce(store, server);
            floorOnce(server, body);
        }
        for (int r = 0; r < runs; ++r) {
            // Which goes first alternates, so that neither always follows the other.
            const bool syncFirst = r % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool sync = (k == 0) == syncFirst;
                const double ms = sync ? syncOnce(store, server) : floorOnce(server, body);
                if (ms < 0) {
                    std::fprintf(stderr, "%s at %d days did not write once and confirm\n",
                                 sync ? "the sync" : "the floor", days);
                    status = 1;
                    break;
                }
                (sync ? syncs : floors).push_back(ms);
            }
        }
        const double s = median(syncs), f = median(floors);
        std::printf("%-8d %12.3f %12.3f %7.2f\n", days, s, f, f > 0 ? s / f : 0);
        std::fflush(stdout);
    }
    run("bash '" + script + "' stop '" + gDir + "'");
    std::filesystem::remove_all(pattern);
    return status;
}
