// The window's "Your data" overlay against a stand-in for its tasks (dummy video driver): the
// copies kept aside a page at a time, a copy that is no save file not restorable, deleting asked
// twice with the safe answer first, and a typed password that never leaves the dialog.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_data_dialog.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

using Kind = OverlayPart::Kind;

// Every task answers with what it was asked; the copies are the test's.
class StandInTasks final : public DataDialogService {
  public:
    // The fixture fills this list and deleteKept() erases from it, so the dialog's pages shrink as
    // they would with real copies.
    std::vector<KeptCopy> copies;
    // One line for each save, restore, delete or sync, in call order. The tests compare the whole
    // list, so a task that ran unasked shows up as an extra line.
    std::vector<std::string> asked;

    std::string summary() override { return "Your history: 0 training days, 0 push-ups in all."; }
    std::string proposedName(DataFile) override { return "x.ini"; }
    std::string save(DataFile, const std::filesystem::path& to) override {
        asked.push_back("save " + to.string());
        return "saved";
    }
    Offer offer(const std::filesystem::path&) override { return {}; }
    std::string restore(bool) override { return {}; }
    std::vector<KeptCopy> keptCopies() override { return copies; }
    Offer offerKept(const std::string& name) override { return {{}, "Replace: " + name + ".", {}}; }
    std::string restoreKept(const std::string& name) override {
        asked.push_back("restore " + name);
        return "Restored.";
    }
    // An empty name matches every copy and clears the list; any other name removes just the copy
    // that bears it.
    std::string deleteKept(const std::string& name) override {
        asked.push_back("delete " + name);
        copies.erase(
            std::remove_if(copies.begin(), copies.end(),
                           [&](const KeptCopy& c) { return name.empty() || c.name == name; }),
            copies.end());
        return "The copy was deleted.";
    }
    SyncState syncState() override { return {}; }
    // The password is logged as it arrives, so a test can tell that the typed characters, not the
    // bullets on screen, reach the task.
    std::string syncNow(const std::string& f, const std::string& u, const std::string& p) override {
        asked.push_back("sync " + f + " " + u + " " + p);
        return "Syncing now.";
    }
    std::string stopSync() override { return {}; }
    std::vector<Choice> choices() override { return {{"Rest sounds", true}}; }
    void choose(const std::string&, bool) override {}
    bool offersCalendar() override { return false; }
};

// Drives the dialog as a user would: keys and text go in through the backend's overlays, and the
// results are read back from the dialog's parts and from the log in tasks_.
class DataDialogOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SdlOptions options;
        options.dataDir = dir_.path() / "data";
        backend_.emplace(std::move(options));
        ASSERT_TRUE(backend_->start());
        // Seven copies make three pages: 0 to 2, 3 to 5, and 6 alone. Copy 1 gets false as its
        // last field, which makes it the one that cannot be restored.
        for (int i = 0; i < 7; ++i) {
            tasks_.copies.push_back(
                {"copy" + std::to_string(i), "Copy " + std::to_string(i), i != 1});
        }
        backend_->overlays().open(std::make_unique<DataDialogOverlay>(
            tasks_, chooser_, "", [this] { backend_->overlays().changed(); }, dir_.path()));
        paint();
    }
    void paint() {
        backend_->beginFrame();
        backend_->endFrame(true);
    }
    // Null when the overlay in front is of another type. The helpers below dereference the result
    // at once, so call them only while the dialog is in front.
    DataDialogOverlay* dialog() {
        return dynamic_cast<DataDialogOverlay*>(backend_->overlays().front());
    }
    std::vector<OverlayPart> parts() { return dialog()->parts(); }
    std::vector<std::string> names(Kind kind) {
        std::vector<std::string> out;
        for (const OverlayPart& p : parts())
            if (p.kind == kind) out.push_back(p.key());
        return out;
    }
    // Returns a copy of the part as it is now; ask again after a key or typed text to see the
    // change. No such part gives nullopt, which the tests use to check presence.
    std::optional<OverlayPart> part(const std::string& key) {
        for (OverlayPart& p : parts())
            if (p.key() == key) return p;
        return std::nullopt;
    }
    void key(SDL_Keycode code) {
        backend_->overlays().key(code);
        paint();
    }
    // Tab to the part `key`.
    void focus(const std::string& key) {
        // The limit of 40 Tabs turns a part that cannot be reached into a failed check instead of
        // an endless loop.
        for (int i = 0; i < 40 && dialog()->focused() != key; ++i) this->key(SDLK_TAB);
        ASSERT_EQ(dialog()->focused(), key);
    }
    // Enter on the part `key`, reached by Tab.
    void press(const std::string& key) {
        focus(key);
        this->key(SDLK_RETURN);
    }

    // Declared before backend_, so it is built first and destroyed last: the backend's data folder
    // lies inside it.
    test::TempDir dir_{"data-overlay"};
    std::optional<SdlBackend> backend_;
    FileChooser chooser_;
    StandInTasks tasks_;
};

TEST_F(DataDialogOverlayTest, ListsTheCopiesAPageAtATimeAndAsksBeforeDeleting) {
    press("Copies kept aside");
    EXPECT_EQ(names(Kind::Button),
              (std::vector<std::string>{"restore-0", "delete-0", "restore-1", "delete-1",
                                        "restore-2", "delete-2", "Older copies",
                                        "Delete all copies for good", "Back"}));
    EXPECT_FALSE(part("restore-1")->acts) << "a copy that is no save file is not restored";
    EXPECT_EQ(part("restore-0")->description, "Copy 0");
    press("Older copies");
    press("Older copies");
    EXPECT_EQ(names(Kind::Text).back(), "copy-6");
    EXPECT_EQ(dialog()->focused(), "restore-6");

    press("delete-6");
    // The focus starts on the safe answer, so a bare Return declines and the log stays empty.
    EXPECT_EQ(dialog()->focused(), "Keep it");
    key(SDLK_RETURN);
    EXPECT_TRUE(tasks_.asked.empty());
    press("delete-6");
    press("Delete for good");
    EXPECT_EQ(tasks_.asked, std::vector<std::string>{"delete copy6"});
    // The last page is gone: the page before it shows, saying what was done.
    EXPECT_NE(part("copy-3"), std::nullopt);
    EXPECT_NE(part("said"), std::nullopt);

    press("Delete all copies for good");
    EXPECT_EQ(part("asks")->name,
              "Delete every copy kept aside for good? They cannot be brought back.");
    key(SDLK_ESCAPE);  // back to the list, nothing deleted
    EXPECT_EQ(tasks_.asked.size(), 1u);
    EXPECT_NE(part("Back"), std::nullopt);
}

TEST_F(DataDialogOverlayTest, APasswordTypedIsNeverShownNorKept) {
    press("Sync with a WebDAV folder");
    EXPECT_EQ(dialog()->focused(), "Folder address");
    backend_->overlays().text("https://cloud.example/dav/");
    key(SDLK_TAB);
    backend_->overlays().text("anna");
    key(SDLK_TAB);
    backend_->overlays().text("s3cret");
    // text() paints nothing itself. The earlier fields were painted by the Tab that followed them;
    // this one needs its own frame.
    paint();
    const std::optional<OverlayPart> password = part("App password");
    ASSERT_NE(password, std::nullopt);
    EXPECT_TRUE(password->secret);
    // Six bullets of three UTF-8 bytes, one for each character typed.
    EXPECT_EQ(password->value,
              "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    // Return in the password field starts the sync without going to a button.
    key(SDLK_RETURN);
    EXPECT_EQ(tasks_.asked,
              std::vector<std::string>{"sync https://cloud.example/dav/ anna s3cret"});
    EXPECT_EQ(part("App password")->value, "");
    // Control bytes are not typed; Backspace takes a whole character back.
    focus("Folder address");
    // The whole piece is refused, its "a" included: the next line adds one two-byte letter, a
    // single Backspace removes both bytes, and an accepted "a" would still stand at the end of the
    // address.
    backend_->overlays().text("a\x01");
    backend_->overlays().text("\xc3\xbc");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(part("Folder address")->value, "https://cloud.example/dav/");
}

}  // namespace
}  // namespace vantor::sdl
