// What the window's "Your data" dialog (platform/sdl/sdl_data_dialog.hpp) does, on the folder the
// window runs on: the shell's backup, CSV, restore, kept copies and calendar event, the sync's
// set-up through the desktop's late services, and the person's switches of the app. Its
// sentences are the browser's dialog's where both say the same thing.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "desktop/services.hpp"
#include "platform/sdl/sdl_data_dialog.hpp"
#include "save/save_check.hpp"
#include "shell/app.hpp"

namespace vantor::desktop {

class WindowDataService final : public sdl::DataDialogService {
  public:
    // What the window does for the sync: its late services (loaded when first asked for; null
    // when they cannot be), and its syncs started or asked to sync now once set up, or ended.
    struct Syncs {
        std::function<DesktopServices*(std::string& error)> services;
        std::function<void()> setUp;
        std::function<void()> stopped;
        // Called on the keyring work's thread as it ends, so that a window asleep wakes to take
        // it (poll()); thread-safe.
        std::function<void()> wake;
    };

    WindowDataService(App& app, Syncs syncs);
    ~WindowDataService();  // waits for a keyring that is still asked (its time is short)
    WindowDataService(const WindowDataService&) = delete;
    WindowDataService& operator=(const WindowDataService&) = delete;

    std::string summary() override;
    std::string proposedName(sdl::DataFile file) override;
    std::string save(sdl::DataFile file, const std::filesystem::path& to) override;
    Offer offer(const std::filesystem::path& backup) override;
    std::string restore(bool merge) override;
    std::vector<KeptCopy> keptCopies() override;
    Offer offerKept(const std::string& name) override;
    std::string restoreKept(const std::string& name) override;
    std::string deleteKept(const std::string& name) override;
    SyncState syncState() override;
    std::string syncNow(const std::string& folder, const std::string& user,
                        const std::string& password) override;
    std::string stopSync() override;
    std::vector<Choice> choices() override;
    void choose(const std::string& name, bool on) override;
    bool offersCalendar() override { return true; }
    bool reminderPending() override;
    bool offersProgress() override { return static_cast<bool>(progress_); }
    void openProgress() override {
        if (progress_) progress_();
    }
    // What "Your progress" opens: the window's progress view.
    void setProgress(std::function<void()> open) { progress_ = std::move(open); }
    // On the window's thread at every wake: takes the end of a set-up or a stop whose keyring
    // work has ended, and says so through syncState(); true when it did.
    bool poll();

    static constexpr const char* kRestSounds = "Rest sounds";
    static constexpr const char* kReminders = "Reminders";

  private:
    std::filesystem::path folder() const;
    std::string saveText() const;
    // After a restore: the app starts again, so every screen reads the file restored.
    void startAgain();

    // The keyring's part of a set-up or a stop, which may wait for the keyring up to its time:
    // on a thread of its own, one at a time, so that the window answers every press meanwhile.
    struct KeyringWork {
        std::thread worker;
        std::atomic<bool> done{false};
        bool ok = false;  // written by the worker before `done`
        std::string said;
        std::function<void()> then;  // on the window's thread once done and ok
    };
    std::string startKeyringWork(std::function<bool(std::string& said)> work,
                                 std::function<void()> then, std::string meanwhile);

    App& app_;
    Syncs syncs_;
    std::unique_ptr<KeyringWork> keyring_;
    std::string lateSaid_;
    unsigned long lateSerial_ = 0;
    std::function<void()> progress_;
    // The backup last offered, checked.
    std::string offeredText_;
    std::optional<save::CheckedSave> offered_;
};

}  // namespace vantor::desktop
