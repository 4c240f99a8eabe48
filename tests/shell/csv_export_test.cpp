// The training-day log as CSV: which rows, how dates and counts are written, how fields are
// quoted; and the export's reading, which writes nothing but its output.
#include "shell/csv_export.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "files/files.hpp"
#include "save/ini_document.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "day,date,push_ups\r\n";

struct CsvCase {
    const char* name;
    const char* save;  // savedata.ini
    const char* rows;  // the CSV after its header
};

class TrainingLogCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(TrainingLogCsv, WritesOneRowPerLoggedDay) {
    EXPECT_EQ(trainingLogCsv(IniDocument::parse(GetParam().save)), kHeader + GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, TrainingLogCsv,
    ::testing::Values(
        CsvCase{"no_file", "", ""},
        CsvCase{"as_the_app_writes_it",
                "[save1]\nDay=3\n[Date]\n0=\"5/3/2026\"\n1=\"7/3/2026\"\n2=\"10/12/2026\"\n"
                "[Dailytotal]\n0=23\n1=25\n2=0\n",
                "1,2026-03-05,23\r\n2,2026-03-07,25\r\n3,2026-12-10,0\r\n"},
        // Rows follow "Day", as the record pages do: keys at or above it are not listed, keys
        // below it with nothing logged have no row.
        CsvCase{"keys_beyond_day", "[save1]\nDay=1\n[Date]\n0=\"5/3/2026\"\n1=\"6/3/2026\"\n",
                "1,2026-03-05,0\r\n"},
        CsvCase{"no_day", "[Date]\n0=\"5/3/2026\"\n[Dailytotal]\n0=23\n", ""},
        CsvCase{"gaps",
                "[save1]\nDay=5\n[Date]\n0=\"1/3/2026\"\n3=\"4/3/2026\"\n[Dailytotal]\n1=9\n",
                "1,2026-03-01,0\r\n2,,9\r\n4,2026-03-04,0\r\n"},
        CsvCase{"huge_day", "[save1]\nDay=1e300\n[Dailytotal]\n0=12\n", "1,,12\r\n"},
        // Dates: leading zeros are read, "None" is no date, anything else stays as it is
        // stored and is quoted where RFC 4180 needs it.
        CsvCase{"date_texts",
                "[save1]\nDay=7\n[Date]\n0=\"05/03/2026\"\n1=\"None\"\n2=\"30/2/2026\"\n"
                "3=\"a,\\\"b\\\"\"\n4=\"x\\ny\"\n5=\"r\\rs\"\n6=\"\"\n"
                "[Dailytotal]\n0=1\n1=2\n2=3\n3=4\n4=5\n5=6\n6=7\n",
                "1,2026-03-05,1\r\n2,,2\r\n3,30/2/2026,3\r\n4,\"a,\"\"b\"\"\",4\r\n"
                "5,\"x\ny\",5\r\n6,\"r\rs\",6\r\n7,,7\r\n"},
        // Counts as the record pages draw them: whole numbers without decimals.
        CsvCase{"counts", "[save1]\nDay=3\n[Dailytotal]\n0=23.0\n1=2.5\n2=-4\n",
                "1,,23\r\n2,,2.5\r\n3,,-4\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class ExportTest : public ::testing::Test {
  protected:
    int exportTo(const fs::path& file, const files::Ops& ops = {}) {
        out_.str("");
        err_.str("");
        return exportTrainingLog(dir_.path() / "data", file, out_, err_, ops);
    }
    test::TempDir dir_{"export"};
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(ExportTest, WritesTheFileOrStandardOutputAndNothingElse) {
    fs::create_directory(dir_.path() / "data");
    const std::string save = "[save1]\nDay=1\n[Date]\n0=\"5/3/2026\"\n[Dailytotal]\n0=23\n";
    test::writeFile(dir_.path() / "data" / "savedata.ini", save);
    const std::string csv = kHeader + "1,2026-03-05,23\r\n";

    EXPECT_EQ(exportTo("-"), 0);
    EXPECT_EQ(out_.str(), csv);
    EXPECT_EQ(exportTo(dir_.path() / "log.csv"), 0);
    EXPECT_EQ(test::readFile(dir_.path() / "log.csv"), csv);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
    // The data folder holds what it held: no lock, no temporary, the save file unchanged.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path() / "data"))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"savedata.ini"});
    EXPECT_EQ(test::readFile(dir_.path() / "data" / "savedata.ini"), save);
}

TEST_F(ExportTest, NoDataFolderIsAnEmptyLogAndStaysMissing) {
    EXPECT_EQ(exportTo("-"), 0);
    EXPECT_EQ(out_.str(), kHeader);
    EXPECT_FALSE(fs::exists(dir_.path() / "data"));
}

// A save file that is there but cannot be read is not taken for an empty log: one line says so
// and no CSV is written.
TEST_F(ExportTest, UnreadableSaveFileFailsAndWritesNoCsv) {
    fs::create_directories(dir_.path() / "data" / "savedata.ini");  // a folder in its place
    EXPECT_EQ(exportTo(dir_.path() / "log.csv"), 1);
    EXPECT_EQ(err_.str(), "vantor: cannot read " +
                              (dir_.path() / "data" / "savedata.ini").string() +
                              ": it is not a regular file\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "log.csv"));
}

TEST_F(ExportTest, UnwritableCsvFileFails) {
    EXPECT_EQ(exportTo(dir_.path() / "missing" / "log.csv"), 1);
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("vantor: cannot write ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The export never writes into the data folder, whatever name leads there: one line, status 1,
// every file of the folder as it was.
TEST_F(ExportTest, RefusesEveryFileOfTheDataFolder) {
    const fs::path data = dir_.path() / "data";
    fs::create_directory(data);
    const std::string save = "[save1]\nDay=1\n[Dailytotal]\n0=23\n";
    test::writeFile(data / "savedata.ini", save);
    test::writeFile(data / "reminders.jsonl", "{}\n");
    fs::create_symlink(data / "savedata.ini", dir_.path() / "link.csv");
    fs::create_symlink(data, dir_.path() / "data-link");
    std::vector<fs::path> targets = {
        data / "savedata.ini",
        data / "reminders.jsonl",
        data / "new.csv",
        data,
        dir_.path() / "link.csv",
        dir_.path() / "data-link" / "savedata.ini",
        data / ".." / "data" / "savedata.ini",
    };
    // A second name of the save file (the browser build's file system has no hard links).
    std::error_code linkError;
    fs::create_hard_link(data / "savedata.ini", dir_.path() / "second-name.csv", linkError);
    if (!linkError) targets.push_back(dir_.path() / "second-name.csv");
    for (const fs::path& target : targets) {
        EXPECT_EQ(exportTo(target), 1) << target;
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("vantor: will not write the CSV into the data folder ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(test::readFile(data / "savedata.ini"), save) << target;
        EXPECT_EQ(test::readFile(data / "reminders.jsonl"), "{}\n") << target;
        EXPECT_FALSE(fs::exists(data / "new.csv")) << target;
    }
    // Beside the folder is no file of it: a name that only begins like it is written.
    EXPECT_EQ(exportTo(dir_.path() / "data.csv"), 0) << err_.str();
    EXPECT_EQ(exportTo(dir_.path() / "datax"), 0) << err_.str();
}

// The CSV replaces its file in one step: an export that fails halfway leaves the old file
// whole, and one through a symbolic link writes the file the link leads to.
TEST_F(ExportTest, ReplacesTheFileCrashSafely) {
    const fs::path old = dir_.path() / "log.csv";
    test::writeFile(old, "the old export\n");
    files::Ops failing;
    failing.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_EQ(exportTo(old, failing), 1);
    EXPECT_EQ(test::readFile(old), "the old export\n");
    EXPECT_NE(err_.str().find("No space left on device"), std::string::npos) << err_.str();

    fs::create_symlink(old, dir_.path() / "via-link.csv");
    EXPECT_EQ(exportTo(dir_.path() / "via-link.csv"), 0) << err_.str();
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "via-link.csv"));
    EXPECT_EQ(test::readFile(old), kHeader);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.csv", "via-link.csv"}));  // no temporary
}

}  // namespace
}  // namespace vantor
