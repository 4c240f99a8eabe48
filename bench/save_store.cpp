// The save store's cost for the accesses the app makes most: a record page reading its ten days
// every frame, and the feedback screen logging a training day, the latter side by side with
// what the platform itself costs for the same bytes (the floor) and with SQLite.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef VANTOR_HAVE_SQLITE
#include <sqlite3.h>
#endif

#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace {

namespace save = vantor::save;
using vantor::IniDocument;
using vantor::IniStore;

class TempFolder {
  public:
    TempFolder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "vantor_bench_XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A save file with `days` logged training days, written in one access as the app's layout has
// it, then left alone long enough for the store to trust its copy by the file's identity.
void fill(IniStore& store, int days) {
    store.open(save::kFileName);
    store.writeReal(save::kSave1, save::kFirsttime, 0);
    store.writeReal(save::kSave1, save::kProgress, 213);
    store.writeReal(save::kSave1, save::kTotal, 46.0 * days);
    store.writeReal(save::kSave1, save::kDay, days);
    store.writeReal(save::kSave1, save::kNextworkout, 46086.3125);
    for (int i = 0; i < days; ++i) {
        store.writeString(save::kDate, save::logKey(i), "5/3/2026");
        store.writeReal(save::kDailytotal, save::logKey(i), 40 + i % 30);
    }
    store.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// [SECTION] Record pages

// The twenty reads of a record page: the date and count of the ten newest days.
void readRecordRows(IniStore& store, int days) {
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string key = save::logKey(days - 1.0 - i);
        std::string date = store.readString(save::kDate, key, save::kDateDefault);
        benchmark::DoNotOptimize(date);
        sum += store.readReal(save::kDailytotal, key, save::kDailytotalDefault);
    }
    benchmark::DoNotOptimize(sum);
}

// One frame of a record page: open, the date and count of the ten newest days, close.
void BM_RecordPageFrame(benchmark::State& state) {
    TempFolder folder;
    IniStore store(folder.path());
    const int days = static_cast<int>(state.range(0));
    fill(store, days);
    for (auto _ : state) {
        store.open(save::kFileName);
        readRecordRows(store, days);
        store.close();
    }
}
BENCHMARK(BM_RecordPageFrame)->Arg(0)->Arg(1000)->Arg(10000);

// The twenty reads alone, inside one access: the part that could grow with the log.
void BM_RecordPageReads(benchmark::State& state) {
    TempFolder folder;
    IniStore store(folder.path());
    const int days = static_cast<int>(state.range(0));
    fill(store, days);
    store.open(save::kFileName);
    for (auto _ : state) {
        readRecordRows(store, days);
    }
    store.close();
}
BENCHMARK(BM_RecordPageReads)->Arg(0)->Arg(1000)->Arg(10000);

// Parsing the whole file, as after a change by another writer.
void BM_ParseFile(benchmark::State& state) {
    TempFolder folder;
    IniStore store(folder.path());
    fill(store, static_cast<int>(state.range(0)));
    const std::string bytes = readAll(folder.path() / save::kFileName);
    for (auto _ : state) {
        IniDocument doc = IniDocument::parse(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Parsing 4000 keys chosen so that std::hash (the same in every process) agrees in the 13 bits
// that place them in the key index, against 4000 ordinary keys: the keyed hash of the index
// makes both the same work.
std::string namesFile(bool colliding) {
    std::string text = "[Date]\n";
    std::size_t count = 0;
    for (std::uint64_t n = 0; count < 4000; ++n) {
        const std::string key = "k" + std::to_string(n);
        const std::uint64_t h = std::hash<std::string_view>{}(key);
        if (colliding && ((h ^ (h >> 32)) & 0x1FFF) != 0) continue;
        text += key + "=\"1/3/2026\"\n";
        ++count;
    }
    return text;
}
void BM_ParseNames(benchmark::State& state) {
    const std::string bytes = namesFile(state.range(0) != 0);
    for (auto _ : state) {
        IniDocument doc = IniDocument::parse(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetLabel(state.range(0) != 0 ? "colliding under std::hash" : "ordinary");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// [SECTION] Logging a training day

// The feedback screen's access: read "Day", write it, "Nextworkout" and the day's two log
// entries. The same five keys go to the store, to a document (to know the bytes the store
// writes) and to SQLite.
void logDay(IniStore& store) {
    store.open(save::kFileName);
    const double day = store.readReal(save::kSave1, save::kDay, save::kDayDefault);
    store.writeReal(save::kSave1, save::kDay, day + 1);
    store.writeReal(save::kSave1, save::kNextworkout, 46087.3125 + day);
    store.writeString(save::kDate, save::logKey(day), "5/3/2026");
    store.writeReal(save::kDailytotal, save::logKey(day), 46);
}
void logDay(IniDocument& doc) {
    const double* stored = doc.findReal(save::kSave1, save::kDay);
    const double day = stored != nullptr ? *stored : save::kDayDefault;
    doc.setReal(save::kSave1, save::kDay, day + 1);
    doc.setReal(save::kSave1, save::kNextworkout, 46087.3125 + day);
    doc.setString(save::kDate, save::logKey(day), "5/3/2026");
    doc.setReal(save::kDailytotal, save::logKey(day), 46);
}

// The floor: the bare crash-safe protocol with the bytes ready. A temporary file in the same
// folder, the bytes written, synced and closed, renamed over the file, the folder synced.
bool bareReplace(const std::filesystem::path& folder, const std::string& path,
                 std::string_view bytes) {
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ok = n > 0;
        if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    return ok;
}

#ifdef VANTOR_HAVE_SQLITE
// The same access in SQLite, as an app keeping its save in a database would make it: one
// connection kept open, WAL journal with synchronous=FULL (each commit synced), one table of
// section, key and value, and one transaction per access.
class SqliteSave {
  public:
    SqliteSave(const std::filesystem::path& path, int days) {
        ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
              exec(
                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                  "CREATE TABLE save(section TEXT NOT NULL, key TEXT NOT NULL, value,"
                  " PRIMARY KEY(section, key)) WITHOUT ROWID;") &&
              prepare("SELECT value FROM save WHERE section = ?1 AND key = ?2", &read_) &&
              prepare("INSERT OR REPLACE INTO save VALUES (?1, ?2, ?3)", &write_);
        if (!ok_) return;
        exec("BEGIN");
        put(save::kSave1, save::kFirsttime, 0);
        put(save::kSave1, save::kProgress, 213);
        put(save::kSave1, save::kTotal, 46.0 * days);
        put(save::kSave1, save::kDay, days);
        put(save::kSave1, save::kNextworkout, 46086.3125);
        for (int i = 0; i < days; ++i) {
            put(save::kDate, save::logKey(i), "5/3/2026");
            put(save::kDailytotal, save::logKey(i), 40 + i % 30);
        }
        ok_ = exec("COMMIT") && ok_;
    }
    ~SqliteSave() {
        sqlite3_finalize(read_);
        sqlite3_finalize(write_);
        sqlite3_close(db_);
    }
    bool ok() const { return ok_; }

    bool logDay() {
        bool ok = exec("BEGIN IMMEDIATE");
        double day = save::kDayDefault;
        bind(read_, save::kSave1, save::kDay);
        if (sqlite3_step(read_) == SQLITE_ROW) day = sqlite3_column_double(read_, 0);
        sqlite3_reset(read_);
        put(save::kSave1, save::kDay, day + 1);
        put(save::kSave1, save::kNextworkout, 46087.3125 + day);
        put(save::kDate, save::logKey(day), "5/3/2026");
        put(save::kDailytotal, save::logKey(day), 46);
        return exec("COMMIT") && ok && ok_;
    }

  private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    bool prepare(const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v2(db_, sql, -1, out, nullptr) == SQLITE_OK;
    }
    void bind(sqlite3_stmt* s, std::string_view section, std::string_view key) {
        sqlite3_bind_text(s, 1, section.data(), static_cast<int>(section.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
    template <typename V>
    void put(std::string_view section, std::string_view key, const V& value) {
        bind(write_, section, key);
        if constexpr (std::is_arithmetic_v<V>) {
            sqlite3_bind_double(write_, 3, static_cast<double>(value));
        } else {
            const std::string_view text(value);
            sqlite3_bind_text(write_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        ok_ = sqlite3_step(write_) == SQLITE_DONE && ok_;
        sqlite3_reset(write_);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    bool ok_ = false;
};
#endif

// Wall-clock and CPU time of this thread (system calls included, waits for the disk not).
struct Stamp {
    std::chrono::steady_clock::time_point wall;
    std::int64_t cpuNs;
    static Stamp now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return {std::chrono::steady_clock::now(),
                static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec};
    }
};

struct Timings {
    std::vector<double> wallMs, cpuMs;
    void add(const Stamp& from, const Stamp& to) {
        wallMs.push_back(std::chrono::duration<double, std::milli>(to.wall - from.wall).count());
        cpuMs.push_back((to.cpuNs - from.cpuNs) / 1e6);
    }
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

// The contenders of one logging benchmark, each in a folder of its own.
enum Contender { kStore, kFloor, kSqlite, kContenders };
constexpr const char* kContenderNames[] = {"store", "floor", "sqlite"};

// The medians of one run of BM_LogTrainingDay, by days logged, for the summary after the run.
struct Medians {
    std::array<double, kContenders> wallMs{}, cpuMs{};
    bool sqlite = false;
};
std::map<int, Medians>& summary() {
    static std::map<int, Medians> rows;
    return rows;
}

// Logging a day at a log of `days` days through the store (open, five keys, crash-safe close),
// interleaved with the floor writing the same bytes, and with SQLite; the order of the three
// turns each iteration
// so none always runs first. The log grows by one day per iteration. Each contender's median
// goes into the counters (ms) and the summary; the benchmark's own time is the store's.
void BM_LogTrainingDay(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    TempFolder folders[kContenders];
    IniStore store(folders[kStore].path());
    fill(store, days);
    IniDocument mirror = IniDocument::parse(readAll(folders[kStore].path() / save::kFileName));
    const std::string floorPath = (folders[kFloor].path() / save::kFileName).string();
#ifdef VANTOR_HAVE_SQLITE
    SqliteSave sqlite(folders[kSqlite].path() / "save.db", days);
    if (!sqlite.ok()) state.SkipWithError("SQLite set-up failed");
#endif

    Timings timings[kContenders];
    bool ok = true;
    int turn = 0;
    for (auto _ : state) {
        logDay(mirror);
        const std::string bytes = mirror.serialize();  // the bytes both stores write now
        double storeSeconds = 0;
        for (int k = 0; k < kContenders; ++k) {
            const int which = (turn + k) % kContenders;
#ifndef VANTOR_HAVE_SQLITE
            if (which == kSqlite) continue;
#endif
            const Stamp from = Stamp::now();
            switch (which) {
                case kStore:
                    logDay(store);
                    ok = store.close() && ok;
                    break;
                case kFloor:
                    ok = bareReplace(folders[kFloor].path(), floorPath, bytes) && ok;
                    break;
                case kSqlite:
#ifdef VANTOR_HAVE_SQLITE
                    ok = sqlite.logDay() && ok;
#endif
                    break;
            }
            const Stamp to = Stamp::now();
            timings[which].add(from, to);
            if (which == kStore)
                storeSeconds = std::chrono::duration<double>(to.wall - from.wall).count();
        }
        state.SetIterationTime(storeSeconds);
        ++turn;
    }
    const std::string written = readAll(folders[kStore].path() / save::kFileName);
    if (!ok) state.SkipWithError("a close failed");
    if (written != readAll(floorPath) || written != mirror.serialize()) {
        state.SkipWithError("the floor wrote other bytes than the store");
    }

    Medians& row = summary()[days];
    for (int c = 0; c < kContenders; ++c) {
        row.wallMs[c] = Timings::median(timings[c].wallMs);
        row.cpuMs[c] = Timings::median(timings[c].cpuMs);
        if (!timings[c].wallMs.empty()) {
            state.counters[std::string(kContenderNames[c]) + "_ms"] = row.wallMs[c];
        }
    }
#ifdef VANTOR_HAVE_SQLITE
    row.sqlite = true;
#endif
    state.counters["file_kB"] = written.size() / 1000.0;
}
// The document's CPU part of the same access, no file involved: the five keys set and the whole
// text made, as a close makes it. The log grows by one day per iteration, so the iterations are
// few against the log's length.
void BM_SerialiseLoggedDay(benchmark::State& state) {
    IniDocument doc;
    doc.setReal(save::kSave1, save::kFirsttime, 0);
    doc.setReal(save::kSave1, save::kDay, 0);
    doc.setReal(save::kSave1, save::kNextworkout, 46086.3125);
    for (int i = 0; i < state.range(0); ++i) logDay(doc);
    std::size_t size = doc.serialize().size();
    for (auto _ : state) {
        logDay(doc);
        std::string text = doc.serialize();
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["file_kB"] = size / 1000.0;
}
BENCHMARK(BM_SerialiseLoggedDay)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// The summary of BM_LogTrainingDay: each contender's median and the ratios the goals are set
// in (the store against the floor writing the same bytes, and against SQLite).
void printSummary() {
    if (summary().empty()) return;
    std::printf(
        "\nLogging a training day, medians in ms (wall / CPU of this thread):\n"
        "%8s %17s %17s %17s | %8s %8s\n",
        "days", "store", "floor", "sqlite", "st/floor", "st/sqlite");
    for (const auto& [days, m] : summary()) {
        char sqlite[32] = "-";
        if (m.sqlite)
            std::snprintf(sqlite, sizeof sqlite, "%7.3f / %7.3f", m.wallMs[kSqlite],
                          m.cpuMs[kSqlite]);
        std::printf("%8d %7.3f / %7.3f %7.3f / %7.3f %17s | %7.2fx %7.2fx\n", days,
                    m.wallMs[kStore], m.cpuMs[kStore], m.wallMs[kFloor], m.cpuMs[kFloor], sqlite,
                    m.wallMs[kStore] / m.wallMs[kFloor],
                    m.sqlite ? m.wallMs[kStore] / m.wallMs[kSqlite] : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Fewer iterations where one takes longer; each contender still gets enough for a median.
    for (const auto& [days, iterations] :
         {std::pair{0, 200}, {1000, 200}, {10000, 100}, {100000, 30}}) {
        benchmark::RegisterBenchmark("BM_LogTrainingDay", BM_LogTrainingDay)
            ->Arg(days)
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
