// The desktop's own file dialog, through the XDG desktop portal's FileChooser over D-Bus
// (org.freedesktop.portal.FileChooser: OpenFile and SaveFile, answered by the Response signal
// of a Request object). GIO is loaded when a file is first asked for (dlopen), so a window that
// never asks never loads it. Each request runs on a thread of its own with its own GLib main
// context, so the window goes on drawing while the dialog is open; its answer is handed over on
// the window's thread by poll().
//
// Where there is no session bus, no portal or no FileChooser in it, the answer is NoPortal: the
// caller asks for the path in a field of its own instead.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/sdl/sdl_wait.hpp"

struct SDL_Window;

namespace vantor::sdl {

// A source of the window's wait: an answer that comes wakes the window, which hands it over.
class FileChooser final : public WaitSource {
  public:
    enum class Kind { Open, Save };
    struct Request {
        Kind kind = Kind::Open;
        std::string title;         // "Restore from a backup"
        std::string acceptLabel;   // the dialog's button: "Restore", "Save"
        std::string currentName;   // Save: the name proposed
        std::string parentWindow;  // "x11:XID" of the window it belongs to, or ""
    };
    struct Answer {
        enum class Outcome { Chosen, Cancelled, NoPortal, Failed };
        Outcome outcome = Outcome::Failed;
        std::filesystem::path path;  // Chosen: the local file
        std::string why;             // Failed, NoPortal: why, for the log
    };
    using Done = std::function<void(const Answer&)>;

    FileChooser();
    // Closes a dialog still open and waits for its thread.
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Asks for a file; `done` hears the answer from a later poll(). One request at a time: a
    // second while one is open is answered Failed at once.
    void ask(Request request, Done done);
    // Whether a request is open.
    bool busy() const;
    // Hands an answer that came to its `done`; the window calls it at every wake. True when it
    // handed one.
    bool poll();
    // Closes the open dialog (its answer is Cancelled).
    void cancel();

    int prepare(std::vector<pollfd>& fds) override;
    void dispatch(std::span<const pollfd> fds) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The window as the portal names a dialog's parent: "x11:XID" on X11, else "".
std::string portalWindowHandle(SDL_Window* window);

// The local path of a "file://" URI, its escapes decoded; empty for any other URI (a file of
// another host, a URI of another scheme).
std::filesystem::path pathOfFileUri(std::string_view uri);

}  // namespace vantor::sdl
