// What the desktop portal's answer names: the local path of a file:// URI, and nothing for any
// other (another host's file, another scheme, a broken or NUL escape).
#include <gtest/gtest.h>

#include "platform/sdl/sdl_file_chooser.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

// Columns: the URI, the path it names ("" for none).
struct UriCase {
    const char* uri;
    const char* path;
};

class FileUris : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUris, NameALocalPathOrNothing) {
    EXPECT_EQ(pathOfFileUri(GetParam().uri).string(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, FileUris,
    ::testing::Values(UriCase{"file:///home/anna/backup.ini", "/home/anna/backup.ini"},
                      UriCase{"file:///home/anna/my%20backups/b%C3%BC.ini",
                              "/home/anna/my backups/b\xc3\xbc.ini"},
                      UriCase{"file://localhost/tmp/x.ini", "/tmp/x.ini"},
                      UriCase{"file://otherhost/tmp/x.ini", ""},
                      UriCase{"https://example.com/x.ini", ""}, UriCase{"file:///a%00b", ""},
                      UriCase{"file:///a%2", ""}, UriCase{"file:///a%zz", ""},
                      UriCase{"file:///a#b", "/a"}),
    [](const auto& info) { return test::textCaseName(info.param.uri); });

}  // namespace
}  // namespace vantor::sdl
