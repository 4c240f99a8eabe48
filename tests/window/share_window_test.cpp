// The share in the window app, under a real X server (ctest window.share_opens_the_share_page):
// after Allow the network's share page opens through the desktop's URL handler (a stand-in
// first on PATH writes down what it got) with the app's link, the message is on the clipboard,
// and the box says that the page was opened.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app_window.hpp"
#include "build_settings.hpp"
#include "platform/shared/outbox.hpp"
#include "services/services.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

TEST(ShareInTheWindow, AllowOpensTheSharePageAndSaysSo) {
    test::TempDir dir("share-window");
    const std::filesystem::path bin = dir.path() / "bin";
    const std::filesystem::path opened = dir.path() / "opened";
    std::filesystem::create_directories(bin);
    test::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.string() +
                                          ".tmp\" && mv \"" + opened.string() + ".tmp\" \"" +
                                          opened.string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    std::filesystem::create_directories(dir.path() / "data");
    test::writeFile(dir.path() / "data" / "savedata.ini",
                    "[save1]\nFirsttime=0\nProgress=121\nTotal=60\nDay=2\n[Date]\n0=\"5/3/"
                    "2026\"\n1=\"7/3/2026\"\n"
                    "[Dailytotal]\n0=30\n1=30\n");
    AppWindow w(dir.path() / "data");
    ASSERT_TRUE(w.started());
    w.frames(20);
    w.press(InterstitialOverlay::kCloseX, InterstitialOverlay::kCloseY);  // the advert
    w.press(320, 780);                                                    // Record
    w.frames(16);
    w.press(320, 750);  // Share on Facebook
    w.frames(2);
    auto* card = dynamic_cast<ConsentOverlay*>(w.backend().overlays().front());
    ASSERT_NE(card, nullptr);
    w.press(card->allowButton().cx(), card->allowButton().cy());
    MessageBoxOverlay* box = nullptr;
    for (int i = 0; i < 60 && box == nullptr; ++i) {
        w.frames(1);
        box = dynamic_cast<MessageBoxOverlay*>(w.backend().overlays().front());
    }
    ASSERT_NE(box, nullptr);
    const std::string message = "I have done a total of 60 push ups in 2 training days.";
    char* clipboard = SDL_GetClipboardText();
    const std::string copied = clipboard != nullptr ? clipboard : "";
    SDL_free(clipboard);
    EXPECT_EQ(copied, message);
    const std::vector<OverlayPart> parts = box->parts();
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].name,
              shareOutcomeText(SocialOutcome{RequestOutcome::SharePageOpened, !copied.empty()}));
    for (int i = 0; i < 1200 && !std::filesystem::exists(opened); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(test::readFile(opened), shared::sharePageAddress(build::kPostLink));
    EXPECT_NE(test::readFile(dir.path() / "data" / "outbox.jsonl").find(message),
              std::string::npos);
}

}  // namespace
}  // namespace vantor::sdl
