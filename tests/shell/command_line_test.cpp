// The command lines: the options of vantor-sim and vantor-shot, and of the app, read into their
// values; every error one line naming what is wrong, status 2; --help and --version status 0.
#include "shell/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "shell/app_command_line.hpp"
#include "test_support.hpp"
#include "tools/sim/simulator.hpp"

namespace vantor {
namespace {

// Runs a parse over `args` (the program's name comes first) and keeps what it printed.
struct Parsed {
    // Empty when the parse went through and the program should carry on; otherwise the status to
    // exit with, 0 after --help or --version and 2 after an error.
    std::optional<int> status;
    std::string out;
    std::string err;
};

template <class Parse>
Parsed parseWith(const char* program, const std::vector<std::string>& args, Parse parse) {
    // Laid out as main gets it: the program's name, the arguments, then a null pointer that argc
    // does not count. One argument thus gives three entries and an argc of 2. The pointers lead
    // into the caller's strings, which must outlive the parse and must not be written to, since
    // the const is cast away.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::ostringstream out, err;
    Parsed p;
    p.status = parse(static_cast<int>(argv.size()) - 1, argv.data(), out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

// Adds the values the options were read into, so that a test can check them beside the status and
// the output.
struct SimParse : Parsed {
    SimOptions options;
    std::filesystem::path png;
};

SimParse parseShot(const std::vector<std::string>& args) {
    SimParse p;
    // Assigns only the base part: status, out and err. The lambda has by then filled options and
    // png through its reference to p, and assigning a whole new SimParse would wipe them.
    static_cast<Parsed&>(p) = parseWith(
        "vantor-shot", args, [&](int argc, char** argv, std::ostream& out, std::ostream& err) {
            // With OnError::Line an error prints one line and no usage, unlike the app's command
            // line further down.
            cli::CommandLine line("vantor-shot", "test", cli::OnError::Line);
            addSimOptions(line, p.options);
            line.path("--out", "FILE.png", p.png, "the picture", cli::Need::Required);
            return line.parse(argc, argv, out, err);
        });
    return p;
}

TEST(SimCommandLine, ReadsEveryOption) {
    // The seed is 2^64 - 1, the largest that 64 bits hold, and --out takes its value after an
    // equals sign while the others take theirs as the next argument.
    const SimParse p = parseShot({"--data-dir", "d", "--clock", "2026-03-05T07:30:00", "--seed",
                                  "18446744073709551615", "--out=x.png"});
    EXPECT_EQ(p.status, std::nullopt) << p.err;
    EXPECT_EQ(p.options.dataDir, "d");
    EXPECT_EQ(p.options.clock, parseClock("2026-03-05T07:30:00"));
    EXPECT_EQ(p.options.seed, 18446744073709551615u);
    EXPECT_EQ(p.png, "x.png");
    EXPECT_EQ(p.err, "");

    // Clock and seed may be left out and then stay empty, so a caller can tell "not given" from a
    // given value such as seed 0.
    const SimParse bare = parseShot({"--out", "x.png", "--data-dir", "d"});
    EXPECT_EQ(bare.status, std::nullopt) << bare.err;
    EXPECT_EQ(bare.options.clock, std::nullopt);
    EXPECT_EQ(bare.options.seed, std::nullopt);
}

// A command line that must be refused; the tables for vantor-shot and for the app both use it.
struct BadCase {
    std::vector<std::string> args;
    const char* named;  // what the error line must name
};

// The arguments as one text ("empty" for an empty one), which names the case.
std::string argsText(const std::vector<std::string>& args) {
    // An empty argument needs a word of its own: without one, "--export-csv" and "--export-csv"
    // followed by an empty value would differ only by a trailing space, and the names of a suite's
    // cases must be unique.
    std::string text;
    for (const std::string& arg : args)
        text += (text.empty() ? "" : " ") + (arg.empty() ? "empty" : arg);
    return text;
}

class SimCommandLineError : public ::testing::TestWithParam<BadCase> {};

// vantor-sim always rejected these; vantor-shot took "--seed 12abc" as 12 and ignored a
// dangling "--clock".
TEST_P(SimCommandLineError, IsOneLineNamingItWithStatus2) {
    std::vector<std::string> args = GetParam().args;
    const SimParse p = parseShot(args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // Exactly one line break means the error is a single line with no usage after it.
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    EXPECT_EQ(p.err.rfind("vantor-shot: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(GetParam().named), std::string::npos) << p.err;
}

// The seeds cover a trailing letter, a sign, a hex prefix, a leading space and 2^64, one more than
// fits. In "--seed:  7" the second space belongs to the value, which is quoted as given. The clock
// 2026-02-30 has the right shape but is no real day. Giving --data-dir twice is an error, so
// neither value silently wins.
INSTANTIATE_TEST_SUITE_P(
    Options, SimCommandLineError,
    ::testing::Values(
        BadCase{{"--data-dir", "d", "--out", "x.png", "--seed", "12abc"}, "--seed: 12abc"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--seed", "-1"}, "--seed: -1"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--seed", "0x10"}, "--seed: 0x10"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--seed", " 7"}, "--seed:  7"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--seed", "18446744073709551616"},
                "--seed: 18446744073709551616"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--clock"}, "--clock"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--clock", "2026-02-30T07:30:00"},
                "--clock: 2026-02-30T07:30:00"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "--bogus"}, "--bogus"},
        BadCase{{"--bogus"}, "--bogus"},  // named before the missing options
        BadCase{{"--data-dir", "d", "--out", "x.png", "--help=1"}, "--help takes no value"},
        BadCase{{"--data-dir", "d", "--out", "x.png", "left-over"}, "left-over"},
        BadCase{{"--data-dir", "", "--out", "x.png"}, "--data-dir"},
        BadCase{{"--out", "x.png"}, "--data-dir is required"},
        BadCase{{"--data-dir", "d"}, "--out is required"},
        BadCase{{"--data-dir", "d", "--data-dir", "e", "--out", "x.png"}, "--data-dir"}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(argsText(p.args));
    });

TEST(SimCommandLine, HelpPrintsTheUsageOnStandardOutput) {
    // Neither --data-dir nor --out is given, so help must be answered before the required options
    // are missed.
    const SimParse p = parseShot({"--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    for (const char* option : {"--data-dir DIR", "--clock YYYY-MM-DDTHH:MM:SS", "--seed N",
                               "--out FILE.png", "--help"}) {
        EXPECT_NE(p.out.find(option), std::string::npos) << option << " in\n" << p.out;
    }
}

// Fills command through the reference and returns only the status and what was printed. Pass a
// fresh AppCommand wherever its values are checked, so nothing from an earlier parse shows
// through.
Parsed parseApp(const std::vector<std::string>& args, AppCommand& command) {
    return parseWith("vantor", args,
                     [&](int argc, char** argv, std::ostream& out, std::ostream& err) {
                         return readAppCommandLine(argc, argv, command, out, err);
                     });
}

TEST(AppCommandLine, ReadsItsOptions) {
    AppCommand none;
    EXPECT_EQ(parseApp({}, none).status, std::nullopt);
    EXPECT_TRUE(none.dataDir.empty());
    EXPECT_TRUE(none.exportCsv.empty());
    // Empty is a third state beside on and off: the option was not given.
    EXPECT_EQ(none.restCues, std::nullopt);
    EXPECT_EQ(none.reminders, std::nullopt);
    EXPECT_FALSE(none.waitReminders);
    for (const auto& [value, on] : {std::pair{"on", true}, std::pair{"off", false}}) {
        AppCommand cues;
        EXPECT_EQ(parseApp({"--rest-cues", value}, cues).status, std::nullopt);
        // An empty optional equals neither true nor false, so for "off" this proves that false was
        // really stored and not merely left unset.
        EXPECT_EQ(cues.restCues, on);
        AppCommand reminders;
        EXPECT_EQ(parseApp({"--reminders", value}, reminders).status, std::nullopt);
        EXPECT_EQ(reminders.reminders, on);
        EXPECT_EQ(reminders.restCues, std::nullopt);
    }

    AppCommand waiter;
    EXPECT_EQ(parseApp({"--wait-reminders", "--data-dir", "/p"}, waiter).status, std::nullopt);
    EXPECT_TRUE(waiter.waitReminders);
    AppCommand both;
    EXPECT_EQ(parseApp({"--data-dir", "/p", "--export-csv", "-"}, both).status, std::nullopt);
    EXPECT_EQ(both.dataDir, "/p");
    EXPECT_EQ(both.exportCsv, "-");
}

class AppCommandLineError : public ::testing::TestWithParam<BadCase> {};

// The app's error line is followed by the usage.
TEST_P(AppCommandLineError, NamesItThenGivesTheUsage) {
    AppCommand command;
    const Parsed p = parseApp(GetParam().args, command);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // Only the first line is searched for the name, because the usage below lists options too and
    // could satisfy the search by itself.
    const std::string first = p.err.substr(0, p.err.find('\n'));
    EXPECT_EQ(first.rfind("vantor: ", 0), 0u) << p.err;
    EXPECT_NE(first.find(GetParam().named), std::string::npos) << p.err;
    // The leading line break requires the usage to start on a line of its own after the error.
    EXPECT_NE(p.err.find("\nUsage: vantor"), std::string::npos) << p.err;
}

// Values of the on/off options are matched exactly: "ON", "yes" and "1" are all refused. "--help="
// counts as giving a value even though nothing follows the sign. The last case fails for the
// combination of two options, so its message is looked for by its wording and not by an option's
// name.
INSTANTIATE_TEST_SUITE_P(
    Options, AppCommandLineError,
    ::testing::Values(
        BadCase{{"--bogus"}, "--bogus"}, BadCase{{"--data-dir"}, "--data-dir"},
        BadCase{{"--export-csv"}, "--export-csv"}, BadCase{{"--export-csv", ""}, "--export-csv"},
        BadCase{{"-x"}, "-x"}, BadCase{{"file"}, "file"}, BadCase{{"--version=3"}, "--version=3"},
        BadCase{{"--version=true"}, "--version=true"},
        BadCase{{"--help="}, "--help takes no value"}, BadCase{{"--rest-cues"}, "--rest-cues"},
        BadCase{{"--rest-cues", "yes"}, "--rest-cues"},
        BadCase{{"--rest-cues", "ON"}, "--rest-cues"}, BadCase{{"--reminders", "1"}, "--reminders"},
        BadCase{{"--wait-reminders", "--sync"}, "one at a time"}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(argsText(p.args));
    });

TEST(AppCommandLine, HelpAndVersionEndWithStatus0) {
    AppCommand command;
    const Parsed help = parseApp({"--help"}, command);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--export-csv FILE"), std::string::npos) << help.out;
    const Parsed version = parseApp({"--version"}, command);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(appVersionText()) + "\n");
    // The joined text is empty only if both are, so neither call may print to the error stream.
    EXPECT_EQ(help.err + version.err, "");
}

}  // namespace
}  // namespace vantor
