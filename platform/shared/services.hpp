// The small services both real backends share: which addresses may be opened, the random choice
// and its seed, the integer dialog's identifiers and range, and the names of the data folder's
// files. Each backend adds only what is its own: how an address is opened, how a dialog is shown.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/events.hpp"
#include "app/platform.hpp"
#include "platform/shared/outbox.hpp"
#include "platform/shared/reminders.hpp"
#include "save/preferences.hpp"
#include "save/save_file.hpp"

namespace vantor::shared {

// The files the app keeps in its data folder (besides the lock and what is set aside): the save
// file, the reminders (and an earlier version's, until they are moved over), the outbox and the
// preferences.
inline constexpr std::array<std::string_view, 5> kDataFiles = {
    save::kFileName, ReminderBook::kFileName, ReminderBook::kLegacyFileName, Outbox::kFileName,
    prefs::kFileName};

// An http or https address with no blank or control character in it: nothing else is ever
// opened, so an address can never start a local program or smuggle in an argument.
bool isPlainWebAddress(std::string_view address);

// Opens plain web addresses only (isPlainWebAddress); any other is refused with a log line.
class CheckedUrlOpener : public UrlOpener {
  public:
    explicit CheckedUrlOpener(Log& log) : log_(log) {}
    void open(UrlKind which, std::string_view address) final;

  protected:
    // Hands a plain web address to the system (the desktop's opener, a new tab).
    virtual void launch(UrlKind which, std::string_view address) = 0;
    Log& log_;
};

// What the notification at the end of a rest says: "Rest over — time for set 2".
std::string restOverText(int nextSet);

// The random choice of every backend (SeededRandom), seeded from the system's random source:
// std::random_device, which reads the kernel's in the window and the browser's cryptographic one
// (crypto.getRandomValues) in the wasm build. It is seeded at the first choice, not when the
// backend is made: most starts make none before the first frame, if any.
class SystemRandom final : public SeededRandom {
  public:
    SystemRandom() : SeededRandom(0) {}
    std::size_t choose(std::size_t count) override;

  private:
    bool seeded_ = false;
};

// The integer dialog's bookkeeping: a fresh identifier per dialog, the proposed number and the
// answer kept in [kDialogMin, kDialogMax], and the answer handed to the app as a DialogAnswer
// event with the next inputs. Showing the dialog and the message box is the backend's.
class NumberedDialogs : public Dialogs {
  public:
    explicit NumberedDialogs(EmitFn emit) : emit_(std::move(emit)) {}
    int askInteger(std::string_view prompt, int proposed) final;
    // The user's answer to dialog `id`; a cancelled one carries 0.
    void answer(int id, bool confirmed, int value);

  protected:
    // Shows dialog `id` with `proposed` (already in range) selected.
    virtual void openInteger(int id, std::string_view prompt, int proposed) = 0;

  private:
    EmitFn emit_;
    int nextId_ = 1;
};

}  // namespace vantor::shared
