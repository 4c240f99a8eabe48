// The folder's address check, the settings files and when syncs start by themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <variant>

#include "sync/address.hpp"
#include "sync/schedule.hpp"
#include "sync/settings.hpp"
#include "test_support.hpp"

namespace vantor::sync {
namespace {

struct AddressCase {
    const char* name;
    const char* given;
    const char* fileUrl;  // null: refused
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.given;
}

class Address : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Address, IsCheckedSo) {
    const auto checked = checkFolderAddress(GetParam().given);
    if (GetParam().fileUrl == nullptr) {
        EXPECT_TRUE(std::holds_alternative<std::string>(checked)) << GetParam().given;
    } else {
        ASSERT_TRUE(std::holds_alternative<FolderAddress>(checked))
            << std::get<std::string>(checked);
        EXPECT_EQ(std::get<FolderAddress>(checked).fileUrl, GetParam().fileUrl);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sync, Address,
    ::testing::Values(
        // name, given, the file it syncs with (null: refused)
        AddressCase{"NextcloudFolder", "https://cloud.example/remote.php/dav/files/anna/Vantor",
                    "https://cloud.example/remote.php/dav/files/anna/Vantor/savedata.ini"},
        AddressCase{"FolderWithSlash", "https://cloud.example/dav/",
                    "https://cloud.example/dav/savedata.ini"},
        AddressCase{"TheFileItself", "https://cloud.example/dav/savedata.ini",
                    "https://cloud.example/dav/savedata.ini"},
        AddressCase{"LoopbackHttp", "http://127.0.0.1:8080/dav",
                    "http://127.0.0.1:8080/dav/savedata.ini"},
        AddressCase{"AnyLoopbackAddress", "http://127.3.4.5/dav/",
                    "http://127.3.4.5/dav/savedata.ini"},
        AddressCase{"Localhost", "http://localhost/dav/", "http://localhost/dav/savedata.ini"},
        AddressCase{"LoopbackIPv6", "http://[::1]:81/d/", "http://[::1]:81/d/savedata.ini"},
        // plain http leaves the machine: refused
        AddressCase{"PlainHttpElsewhere", "http://cloud.example/dav/", nullptr},
        AddressCase{"LoopbackLookalike", "http://127.0.0.1.evil.example/dav/", nullptr},
        AddressCase{"NotLoopback", "http://128.0.0.1/dav/", nullptr},
        // credentials, queries, other schemes, blanks
        AddressCase{"CredentialsInside", "https://anna:secret@cloud.example/dav/", nullptr},
        AddressCase{"Query", "https://cloud.example/dav/?x=1", nullptr},
        AddressCase{"OtherScheme", "ftp://cloud.example/dav/", nullptr},
        AddressCase{"LocalFile", "file:///home/anna/", nullptr},
        AddressCase{"Blank", "https://cloud.example/my dav/", nullptr},
        AddressCase{"NoHost", "https:///dav/", nullptr},
        AddressCase{"NoScheme", "cloud.example/dav", nullptr}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(Schedule, StartsAtLaunchAfterADayAndOnRequest) {
    Schedule s;
    EXPECT_FALSE(s.due(0));
    s.started(0);
    EXPECT_TRUE(s.due(0));
    s.began();
    s.daySaved(1);  // during the sync: comes after it
    EXPECT_FALSE(s.due(100));
    s.finished(2, Result::Synced);
    EXPECT_FALSE(s.due(1 + Schedule::kAfterDaySeconds - 0.5));
    EXPECT_TRUE(s.due(1 + Schedule::kAfterDaySeconds));
    s.began();
    s.finished(7, Result::InStep);
    EXPECT_FALSE(s.due(1000));
    s.syncNow(1000);
    EXPECT_TRUE(s.due(1000));
}

TEST(Schedule, AFailedTryWaitsLongerEachTimeOrUntilTheNetworkIsBack) {
    Schedule s;
    s.started(0);
    s.began();
    s.finished(0, Result::Unreachable);
    EXPECT_FALSE(s.due(Schedule::kFirstRetrySeconds - 1));
    EXPECT_TRUE(s.due(Schedule::kFirstRetrySeconds));
    s.began();
    s.finished(30, Result::Unreachable);
    EXPECT_FALSE(s.due(30 + Schedule::kFirstRetrySeconds));
    EXPECT_TRUE(s.due(30 + 2 * Schedule::kFirstRetrySeconds));
    s.networkBack(40);
    EXPECT_TRUE(s.due(40));
}

TEST(Schedule, AWrongPasswordIsTriedOnceUntilThePersonActs) {
    Schedule s;
    s.started(0);
    s.began();
    s.finished(0, Result::WrongLogin);
    s.daySaved(1);
    s.networkBack(2);
    EXPECT_FALSE(s.due(1e6));
    EXPECT_TRUE(s.paused());
    s.syncNow(10);
    EXPECT_TRUE(s.due(10));
}

TEST(SyncFiles, SettingsHoldNoPasswordAndThePasswordFileIsPrivate) {
    test::TempDir dir("sync-files");
    Settings settings;
    settings.folder = "https://cloud.example/dav/";
    settings.user = "anna";
    ASSERT_TRUE(writeSettings(dir.path(), settings));
    const PasswordFile file(dir.path());
    ASSERT_TRUE(file.write("p4ss word"));
    const std::optional<Settings> read = readSettings(dir.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->folder, settings.folder);
    EXPECT_EQ(read->user, "anna");
    EXPECT_EQ(file.read(), "p4ss word");
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::readFile(file.path()).rfind(std::string(PasswordFile::kFirstLine) + "\n", 0),
              0u);
    EXPECT_EQ(test::readFile(dir.path() / kSettingsFileName).find("p4ss"), std::string::npos);
    EXPECT_FALSE(file.write("two\nlines"));
    EXPECT_TRUE(file.forget().removed);
    EXPECT_EQ(file.read(), std::nullopt);
}

}  // namespace
}  // namespace vantor::sync
