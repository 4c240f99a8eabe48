// The list of other data folders the waiter started at login looks after as well.
#include <gtest/gtest.h>

#include "platform/shared/reminder_waiter.hpp"
#include "support.hpp"
#include "test_support.hpp"

namespace vantor::shared {
namespace {

TEST(OtherFolders, AreNotedOnceAndForgotten) {
    test::TempDir own("own-folder");
    CaptureLog log;
    EXPECT_TRUE(otherFolders(own.path()).empty());
    ASSERT_TRUE(addOtherFolder(own.path(), "/data/b", log));
    ASSERT_TRUE(addOtherFolder(own.path(), "/data/with \"quote\"\nand line", log));
    ASSERT_TRUE(addOtherFolder(own.path(), "/data/b", log));
    EXPECT_EQ(otherFolders(own.path()),
              (std::vector<std::filesystem::path>{"/data/b", "/data/with \"quote\"\nand line"}));
    EXPECT_EQ(modeOf(own.path() / std::string(kOtherFoldersName)), 0600);

    removeOtherFolders(own.path(), {"/data/b"}, log);
    EXPECT_EQ(otherFolders(own.path()),
              std::vector<std::filesystem::path>{"/data/with \"quote\"\nand line"});
    // What is no absolute folder's name is not followed.
    test::writeFile(own.path() / std::string(kOtherFoldersName),
                    "\"relative/c\"\ngarbage\n42\n\"/data/d\"\n");
    EXPECT_EQ(otherFolders(own.path()), std::vector<std::filesystem::path>{"/data/d"});
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace vantor::shared
