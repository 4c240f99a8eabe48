// A recorded multi-day session, pinned: the events and draws it prints and the save file it
// leaves, committed under tests/data/golden. Any change of behaviour shows up as a diff against
// those files. After a deliberate change, VANTOR_UPDATE_GOLDEN=1 writes them anew; review the
// diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sim_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(VANTOR_TEST_DATA) / "golden";

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + '\n';
    return out;
}

// Compares `actual` with the golden file `name`, or rewrites the file when asked to.
void expectGolden(const std::string& name, const std::string& actual) {
    const fs::path file = kGolden / name;
    if (std::getenv("VANTOR_UPDATE_GOLDEN") != nullptr) {
        test::writeFile(file, actual);
        return;
    }
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string expected = test::readFile(file);
    EXPECT_TRUE(actual == expected)
        << name << " differs from " << file << "; run with VANTOR_UPDATE_GOLDEN=1 to see the diff";
}

TEST(Golden, MultiDaySessionPrintsAndStoresWhatWasRecorded) {
    // vantor-sim --clock 2026-03-05T07:30:00 --seed 7, as the files were recorded with.
    test::SimFixture f("golden");
    const auto launch = f.sim.takeOutput();
    const auto session = f.run(test::readFile(kGolden / "session.sim"));
    expectGolden("session.ini", f.saveText());
    const auto reset = f.run(test::readFile(kGolden / "reset.sim"));
    expectGolden("end.ini", f.saveText());
    // The transcript is what the vantor-sim command prints for the two scripts run one after the
    // other.
    expectGolden("transcript.txt", joined(launch) + joined(session) + joined(reset));
}

}  // namespace
}  // namespace vantor
