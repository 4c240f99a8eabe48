// The scriptable headless driver: the whole app on the recording backend, steered line by line.
// vantor-sim is a thin command-line wrapper; flow tests use this class in-process.
//
// Script lines: frames N | press X Y | answer N | cancel | dismiss | social STATUS |
// social-result ok|fail | interstitial STATUS | show | state | describe. Blank lines and lines
// starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "platform/headless/headless_platform.hpp"
#include "shell/app.hpp"
#include "shell/command_line.hpp"

namespace vantor {

struct SimOptions {
    std::filesystem::path dataDir;
    std::optional<double> clock;        // date-time at launch; default: the local time now
    std::optional<std::uint64_t> seed;  // default: any
    // Counts the frames in which nothing is due instead of running them, as the window and the
    // browser do (App::nextDue); the output is the same either way.
    bool lazy = false;
};

// Another running copy holds the data folder; what() is the one line to print.
class FolderInUse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Simulator {
  public:
    using Sink = std::function<void(const std::string&)>;

    // Takes the data folder's lock as the app does (throws FolderInUse, touching nothing, when
    // another copy holds it), then launches the app (frame 0). Output lines (events, show and
    // state listings) go to `out`, warnings to `warn`; without sinks they are collected and
    // read with output().
    explicit Simulator(SimOptions options, Sink out = {}, Sink warn = {});
    // Ends the run as a backend's loop ends: a save still waiting gets its last try.
    ~Simulator();

    // Runs one script line. False (with `error` set) for an unknown or malformed line.
    bool run(std::string_view line, std::string& error);
    // Runs a whole script; throws std::invalid_argument on a bad line (for tests).
    void script(std::string_view text);

    void frames(int n);
    // Runs the next frame with `extra` after what the platform queued for it: inputs as they
    // arrived, past the platform's overlays (for tests).
    void frameWith(InputEvents extra);
    void press(double x, double y);
    void answer(int value);
    void cancel();
    void dismiss();
    std::string show() const;
    std::string stateText() const;
    // The screen's description: "screen TITLE", its texts, its buttons, then "end".
    std::string describeText();

    // The lines written since the last takeOutput() (only when no sink was given).
    std::vector<std::string> takeOutput();
    const std::vector<std::string>& output() const { return collected_; }

    App& app() { return *app_; }
    headless::HeadlessPlatform& platform() { return *platform_; }
    // The frame the script has reached (frames counted included).
    long frame() const { return frame_; }
    // The frames the app ran (with lazy frames, fewer than frame()).
    long framesRun() const { return framesRun_; }
    std::filesystem::path saveFile() const;

  private:
    // Runs frame frame() + 1, or with lazy frames the frames due up to it.
    void step();
    // Runs (or counts) the frames up to `target`.
    void advance(long target);
    void runOne(long frame);
    void emit(const std::string& line);

    SimOptions options_;
    files::FolderLock lock_;
    Sink out_;
    Sink warn_;
    std::vector<std::string> collected_;
    std::unique_ptr<headless::HeadlessPlatform> platform_;
    std::unique_ptr<App> app_;
    long frame_ = 0;
    long framesRun_ = 0;
    InputEvents extra_;  // frameWith()'s, for the next frame
};

// What the command-line tools (vantor-sim, vantor-shot) share: launches a simulator with
// `options`, runs the script on standard input through it, events on standard output, warnings
// and errors as one line each on standard error, prefixed "PROGRAM: ". Then, after a whole run,
// `after` (if given) finishes with the simulator and gives the exit status. The status is 1 when
// another running copy holds the data folder (nothing is touched), 2 for a bad script line.
int runScriptTool(std::string_view program, const SimOptions& options,
                  const std::function<int(Simulator&)>& after = {});

// The script's words for the social client's login status and the interstitial's status: the
// known words give their states ("IDLE", "AUTHORISED", ...; "Ready", "Loading", ...), any other
// text is a status the app waits out.
LoginStatus loginStatusFrom(std::string_view text);
InterstitialStatus interstitialStatusFrom(std::string_view text);

// Parses "YYYY-MM-DDTHH:MM:SS" into a date-time value.
std::optional<double> parseClock(std::string_view text);

// The options vantor-sim and vantor-shot share: --data-dir DIR (required), --clock
// YYYY-MM-DDTHH:MM:SS and --seed N.
void addSimOptions(cli::CommandLine& line, SimOptions& options);

}  // namespace vantor
