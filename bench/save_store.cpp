// The save store's cost for the accesses the app makes most: a record page reading its ten days
// every frame, and the feedback screen logging a training day.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace {

namespace save = vantor::save;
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

// The feedback screen's access: read "Day", write it, "Nextworkout" and the day's two log
// entries, close with the full crash-safe store (fsync of file and folder). The file grows by one
// day per iteration, which is small against the 10,000 it starts with.
void BM_LogTrainingDay(benchmark::State& state) {
    TempFolder folder;
    IniStore store(folder.path());
    fill(store, static_cast<int>(state.range(0)));
    bool ok = true;
    for (auto _ : state) {
        store.open(save::kFileName);
        const double day = store.readReal(save::kSave1, save::kDay, save::kDayDefault);
        store.writeReal(save::kSave1, save::kDay, day + 1);
        store.writeReal(save::kSave1, save::kNextworkout, 46087.3125 + day);
        store.writeString(save::kDate, save::logKey(day), "5/3/2026");
        store.writeReal(save::kDailytotal, save::logKey(day), 46);
        ok = store.close() && ok;
    }
    if (!ok) state.SkipWithError("close failed");
}
BENCHMARK(BM_LogTrainingDay)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Parsing the whole file, as after a change by another writer.
void BM_ParseFile(benchmark::State& state) {
    TempFolder folder;
    IniStore store(folder.path());
    fill(store, static_cast<int>(state.range(0)));
    std::ifstream in(folder.path() / save::kFileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    for (auto _ : state) {
        vantor::IniDocument doc = vantor::IniDocument::parse(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
