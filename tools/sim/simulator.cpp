/*
 * Drives the whole app without a screen from lines of text. A line is split into words and
 * checked, then turned into a call that feeds the headless platform and lets frames pass, or
 * prints a listing. Frames go through advance(), which picks the next one to run, and runOne(),
 * which hands the queued inputs to the app and its result back to the platform. The platform's
 * events and the listings leave by the same emit(), so they keep their order.
 */
#include "tools/sim/simulator.hpp"

#include <charconv>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "app/engine.hpp"
#include "app/local_clock.hpp"
#include "app/screen.hpp"
#include "app/state.hpp"
#include "base/real_text.hpp"
#include "program/datetime.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// Splits on runs of spaces and tabs, so blanks at either end give no empty word. The words are
// views into `line` and hold only while its text does.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Succeeds only when the whole word is the number: "12x" stops at the x and fails, and so does an
// integer too large for T.
template <class T>
bool number(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        return base::parseReal(text, out);  // not every library has from_chars for reals
    } else {
        auto res = std::from_chars(text.data(), text.data() + text.size(), out);
        return res.ec == std::errc{} && res.ptr == text.data() + text.size();
    }
}

const char* fontNumber(Font f) {
    switch (f) {
        case Font::Count:
            return "0";
        case Font::Title:
            return "1";
        case Font::Heading:
            return "2";
        case Font::Text:
            return "3";
    }
    // Reached only by a value that is none of the enumerators, which is then listed as Text.
    return "3";
}

}  // namespace

// The simulator is destroyed on return, so `after` still sees the app running, before the
// destructor's quit().
int runScriptTool(std::string_view program, const SimOptions& options,
                  const std::function<int(Simulator&)>& after) {
    const std::string prefix = std::string(program) + ": ";
    std::ios::sync_with_stdio(false);
    // Declared outside the try so that it outlives it, and built in place because a Simulator can
    // be neither copied nor moved. `prefix` comes first since the warning sink refers to it until
    // the simulator is gone.
    std::optional<Simulator> running;
    try {
        running.emplace(
            options, [](const std::string& text) { std::cout << text << '\n'; },
            [&prefix](const std::string& text) { std::cerr << prefix << text << '\n'; });
    } catch (const FolderInUse& busy) {
        std::cerr << prefix << busy.what() << '\n';
        return 1;
    }
    for (std::string text; std::getline(std::cin, text);) {
        std::string error;
        if (!running->run(text, error)) {
            // Standard output is buffered apart from standard error; flushing first puts the
            // events of the earlier lines ahead of the error that ended the run.
            std::cout.flush();
            std::cerr << prefix << error << '\n';
            return 2;
        }
    }
    std::cout.flush();
    return after ? after(*running) : 0;
}

// Compares with the text each known state gives for itself, so the spellings are not repeated
// here. An unknown word is kept as the text of State::Other.
LoginStatus loginStatusFrom(std::string_view text) {
    using State = LoginStatus::State;
    for (State state :
         {State::Idle, State::Processing, State::Authorised, State::Denied, State::Failed}) {
        if (LoginStatus known = LoginStatus::of(state); known.text == text) return known;
    }
    return {State::Other, std::string(text)};
}

// The match is exact and case-sensitive: "ready" gives Other, not Ready.
InterstitialStatus interstitialStatusFrom(std::string_view text) {
    if (text == "None") return InterstitialStatus::None;
    if (text == "Loading") return InterstitialStatus::Loading;
    if (text == "Ready") return InterstitialStatus::Ready;
    if (text == "Shown") return InterstitialStatus::Shown;
    return InterstitialStatus::Other;
}

std::optional<double> parseClock(std::string_view text) {
    return program::dateTimeFromIso(text);
}

// No option is added for `lazy`, which keeps the value the caller gave it.
void addSimOptions(cli::CommandLine& line, SimOptions& options) {
    line.path("--data-dir", "DIR", options.dataDir, "The app's data folder: it holds savedata.ini",
              cli::Need::Required);
    line.dateTime("--clock", options.clock, "The local date and time at launch (default: now)");
    line.number("--seed", options.seed, "Fixes the random choices (default: any)");
}

// The lock is taken from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before lock_.
Simulator::Simulator(SimOptions options, Sink out, Sink warn)
    : options_(std::move(options)),
      lock_(files::FolderLock::take(options_.dataDir)),
      out_(std::move(out)),
      warn_(std::move(warn)) {
    // Thrown before the platform and the app exist, so a refused start has no app to quit.
    if (lock_.outcome() == files::FolderLock::Outcome::Busy) throw FolderInUse(lock_.busyLine());
    const double start = options_.clock ? *options_.clock : localNow();
    const std::uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
    platform_ = std::make_unique<headless::HeadlessPlatform>(
        options_.dataDir, start, seed, [this](const std::string& line) { emit(line); });
    // The app works on the platform's parts, so it is made after the platform and, by the order of
    // the members, destroyed before it.
    app_ = std::make_unique<App>(platform_->platform(), &platform_->trace());
    platform_->setFrame(0);
    platform_->beginFrame();
    app_->launch();
}

// quit() runs in the destructor's body, while the platform, the sinks and the folder's lock are
// all still there for it.
Simulator::~Simulator() {
    app_->quit();
}

void Simulator::emit(const std::string& line) {
    if (out_) {
        out_(line);
    } else {
        collected_.push_back(line);
    }
}

std::filesystem::path Simulator::saveFile() const {
    return options_.dataDir / std::string(save::kFileName);
}

void Simulator::frameWith(InputEvents extra) {
    extra_ = std::move(extra);
    advance(frame_ + 1);
}

void Simulator::runOne(long frame) {
    // Frames drawn every frame with keeping off. While a screen's draw reads the outside,
    // nothing tells the recording backend when a file changed: every frame looks at it, or with
    // lazy frames the first of each script line (files change between lines, or in the app).
    Engine& engine = app_->engine();
    if (!platform_->keepsFrames() || (!options_.lazy && engine.watchesOutside()))
        engine.invalidate();
    // Accounts for the frames that advance() counted without running, so that the app stands just
    // before `frame` when it runs.
    app_->skipTo(frame - 1);
    platform_->setFrame(frame);
    InputEvents inputs = platform_->takeInputs();
    inputs.insert(inputs.end(), std::make_move_iterator(extra_.begin()),
                  std::make_move_iterator(extra_.end()));
    // The elements were moved out but are still in the vector; left there, they would be given
    // again to the next frame and would keep advance() from skipping.
    extra_.clear();
    platform_->beginFrame();
    platform_->endFrame(app_->frame(inputs));
    frame_ = frame;
    ++framesRun_;
}

// A target at or below the present frame runs nothing. With lazy frames, from frame 10 to 40 with
// something due at 25, frame 25 is run; if the next is due at 100, the count then goes straight to
// 40.
void Simulator::advance(long target) {
    if (options_.lazy && app_->engine().watchesOutside()) app_->engine().invalidate();
    while (frame_ < target) {
        long next = frame_ + 1;
        // Inputs from frameWith() belong to the very next frame, so nothing is skipped while they
        // wait.
        if (options_.lazy && extra_.empty() && platform_->keepsFrames()) {
            platform_->setFrame(frame_);
            // At least one frame on, even when something was due already; otherwise the loop could
            // run the same frame again.
            next = std::max(next, std::min(app_->nextDue(), platform_->nextDue()));
        }
        if (next > target) {
            // Only the count moves here. The platform and the app catch up later, through
            // setFrame() and skipTo().
            frame_ = target;
            break;
        }
        runOne(next);
    }
}

void Simulator::step() {
    advance(frame_ + 1);
}

void Simulator::frames(int n) {
    advance(frame_ + n);
}

void Simulator::press(double x, double y) {
    platform_->press(x, y);
    step();
}

// Without an open dialog this only warns, and the frame passes all the same, so the frames that
// follow keep their numbers. cancel() and dismiss() do likewise.
void Simulator::answer(int value) {
    if (!platform_->dialogs().answer(value) && warn_)
        warn_("warning: answer: no integer dialog is open");
    step();
}

void Simulator::cancel() {
    if (!platform_->dialogs().cancel() && warn_)
        warn_("warning: cancel: no integer dialog is open");
    step();
}

void Simulator::dismiss() {
    if (!platform_->dialogs().dismiss() && warn_) warn_("warning: dismiss: no message box is open");
    step();
}

std::string Simulator::show() const {
    std::ostringstream os;
    for (const auto& d : platform_->lastDraws()) {
        if (d.kind == headless::DrawCommand::Kind::Text) {
            os << "text " << fontNumber(d.font) << ' ' << numberText(d.x) << ' ' << numberText(d.y)
               << ' ' << (d.align == Align::Center ? "center" : "left") << ' '
               << (d.color == Color::Black ? "black" : "white") << ' ' << headless::quote(d.text)
               << '\n';
        } else {
            os << "image " << d.text << ' ' << d.frame << ' ' << numberText(d.x) << ' '
               << numberText(d.y) << '\n';
        }
    }
    // No newline follows "end": run() reads the listing back with getline, which still yields an
    // unterminated last line, and emit() takes lines without their newline.
    os << "end";
    return os.str();
}

std::string Simulator::stateText() const {
    const AppState& s = app_->state();
    std::ostringstream os;
    os << "title " << headless::quote(s.title) << '\n';
    const std::pair<const char*, double> members[] = {
        {"nextworkout", s.nextworkout},
        {"firsttime", s.firsttime},
        {"progress", s.progress},
        {"level", s.level},
        {"set1", s.set1},
        {"set2", s.set2},
        {"set3", s.set3},
        {"set", s.set},
        {"display", s.display},
        {"dailytotal", s.dailytotal},
        {"total", s.total},
        {"daysfollowed", s.daysfollowed},
        {"beginningset", s.beginningset},
        {"inter", s.inter},
        {"AskedForLogin", s.AskedForLogin},
    };
    for (const auto& [name, value] : members) os << name << ' ' << numberText(value) << '\n';
    os << "end";
    return os.str();
}

std::string Simulator::describeText() {
    const Description d = app_->describe();
    std::ostringstream os;
    os << "screen " << headless::quote(d.title) << '\n';
    for (const DescribedItem& b : d.items) {
        if (!b.isButton()) {
            os << "text " << headless::quote(b.name) << '\n';
            continue;
        }
        os << "button " << headless::quote(b.name) << ' ' << numberText(b.rect.x0) << ' '
           << numberText(b.rect.y0) << ' ' << numberText(b.rect.x1) << ' ' << numberText(b.rect.y1)
           << (b.armed ? " armed" : " waiting");
        // `selected` is optional: a button that is not a choice gets neither word.
        if (b.selected) os << (*b.selected ? " selected" : " unselected");
        os << '\n';
    }
    os << "end";
    return os.str();
}

// The swap leaves collected_ empty, so each line is handed out once, and a reference got from
// output() then shows an empty list.
std::vector<std::string> Simulator::takeOutput() {
    std::vector<std::string> out;
    out.swap(collected_);
    return out;
}

bool Simulator::run(std::string_view line, std::string& error) {
    // Lines are cut at '\n' only, so a script with Windows line ends leaves a '\r' that would
    // stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto w = words(line);
    // Tests the first word, so an indented '#' line is skipped too. A '#' after a command is
    // counted as an argument.
    if (w.empty() || w[0].front() == '#') return true;
    const std::string_view verb = w[0];
    auto bad = [&](std::string_view why) {
        error = "bad script line \"" + std::string(line) + "\": " + std::string(why);
        return false;
    };
    // The verb itself is one of the words: "press 320 850" has three and passes arity(2).
    auto arity = [&](std::size_t n) { return w.size() == n + 1; };

    if (verb == "frames") {
        int n = 0;
        if (!arity(1) || !number(w[1], n) || n < 0) return bad("expected frames N (N >= 0)");
        frames(n);
    } else if (verb == "press") {
        double x = 0, y = 0;
        if (!arity(2) || !number(w[1], x) || !number(w[2], y)) return bad("expected press X Y");
        press(x, y);
    } else if (verb == "answer") {
        long long n = 0;
        if (!arity(1) || !number(w[1], n)) return bad("expected answer N (a whole number)");
        // Read as long long and clamped before the cast, so an answer too big for an int becomes
        // the dialog's limit instead of an error; one too big for long long is refused above.
        answer(static_cast<int>(std::clamp<long long>(n, kDialogMin, kDialogMax)));
    } else if (verb == "cancel") {
        if (!arity(0)) return bad("cancel takes nothing");
        cancel();
    } else if (verb == "dismiss") {
        if (!arity(0)) return bad("dismiss takes nothing");
        dismiss();
    } else if (verb == "social") {
        if (!arity(1)) return bad("expected social STATUS");
        platform_->social().setLoginStatus(loginStatusFrom(w[1]));
        // No frame passes on this line. The engine is woken because the status was changed from
        // outside it, and lazy frames could otherwise be counted past the change.
        app_->engine().wake();
    } else if (verb == "social-result") {
        if (!arity(1) || (w[1] != "ok" && w[1] != "fail"))
            return bad("expected social-result ok|fail");
        platform_->social().setResult(w[1] == "ok" ? RequestOutcome::Sent : RequestOutcome::Failed);
    } else if (verb == "interstitial") {
        if (!arity(1)) return bad("expected interstitial STATUS");
        platform_->ads().setInterstitialStatus(interstitialStatusFrom(w[1]));
        app_->engine().wake();  // the status the advertising controller polls has changed
    } else if (verb == "show") {
        if (!arity(0)) return bad("show takes nothing");
        std::istringstream lines(show());
        for (std::string l; std::getline(lines, l);) emit(l);
    } else if (verb == "describe") {
        if (!arity(0)) return bad("describe takes nothing");
        std::istringstream lines(describeText());
        for (std::string l; std::getline(lines, l);) emit(l);
    } else if (verb == "state") {
        if (!arity(0)) return bad("state takes nothing");
        std::istringstream lines(stateText());
        for (std::string l; std::getline(lines, l);) emit(l);
    } else {
        return bad("unknown command");
    }
    return true;
}

// Stops at the first bad line, with the lines before it already carried out.
void Simulator::script(std::string_view text) {
    std::size_t start = 0;
    // With <=, a text that ends in a newline gives one last empty line, which run() skips. The
    // loop ends because the last line sets start to one past the size.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string error;
        if (!run(text.substr(start, end - start), error)) throw std::invalid_argument(error);
        start = end + 1;
    }
}

}  // namespace vantor
