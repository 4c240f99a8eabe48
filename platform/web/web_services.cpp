#include "platform/web/web_services.hpp"

#include <algorithm>
#include <cmath>

#include "base/quote.hpp"
#include "base/random_index.hpp"
#include "base/real_text.hpp"
#include "files/files.hpp"
#include "platform/web/web_bridge.hpp"

namespace vantor::web {

namespace {

std::string text(std::string_view view) {
    return std::string(view);
}

constexpr std::size_t kMaxReminderBytes = 1u << 20;
constexpr std::string_view kReminderHeader =
    "# Vantor reminders: R, fire time (days since 1899-12-30, local time), title, message, data\n";
// Date-time values from year 100 to year 9999.
constexpr double kEarliest = -657434;
constexpr double kLatest = 2958466;

// The quoted string at the start of `rest` (up to its closing quote), or false.
bool takeQuoted(std::string_view& rest, std::string& out) {
    if (rest.empty() || rest[0] != '"') return false;
    std::size_t i = 1;
    while (i < rest.size() && rest[i] != '"') i += rest[i] == '\\' ? 2 : 1;
    if (i >= rest.size()) return false;
    if (!base::unquote(rest.substr(0, i + 1), out)) return false;
    rest.remove_prefix(i + 1);
    return true;
}

bool parseReminder(std::string_view line, Reminder& out) {
    if (line.substr(0, 2) != "R ") return false;
    line.remove_prefix(2);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    if (!base::parseReal(line.substr(0, space), out.fireTime) || !std::isfinite(out.fireTime) ||
        out.fireTime < kEarliest || out.fireTime >= kLatest) {
        return false;
    }
    line.remove_prefix(space + 1);
    if (!takeQuoted(line, out.title) || line.substr(0, 1) != " ") return false;
    line.remove_prefix(1);
    if (!takeQuoted(line, out.message) || line.substr(0, 1) != " ") return false;
    line.remove_prefix(1);
    return takeQuoted(line, out.data) && line.empty();
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    }
    return n;
}

}  // namespace

// [SECTION] Small services

void ConsoleLog::line(std::string_view line) {
    vantor_js_log(text(line).c_str());
}

double BrowserClock::now() {
    return vantor_js_local_now();
}

BrowserRandom::BrowserRandom()
    : engine_((std::uint64_t{vantor_js_entropy()} << 32) | vantor_js_entropy()) {}

std::size_t BrowserRandom::choose(std::size_t count) {
    return static_cast<std::size_t>(base::uniformIndex(engine_, count));
}

void WakeLock::off() {
    vantor_js_keep_awake();
}

void WebAudioClick::click() {
    vantor_js_click();
}

void NewTabOpener::open(UrlKind, std::string_view address) {
    const bool web = address.substr(0, 8) == "https://" || address.substr(0, 7) == "http://";
    if (!web) {
        log_.line("refused to open an address that is not http or https");
        return;
    }
    vantor_js_open_url(text(address).c_str());
}

int HtmlDialogs::askInteger(std::string_view prompt, int proposed) {
    const int id = nextId_++;
    vantor_js_ask_integer(id, text(prompt).c_str(), std::clamp(proposed, kDialogMin, kDialogMax),
                          kDialogMin, kDialogMax);
    return id;
}

void HtmlDialogs::messageBox(std::string_view message) {
    vantor_js_message_box(text(message).c_str());
}

void HtmlDialogs::answer(int id, bool confirmed, int value) {
    emit_(DialogAnswer{id, confirmed, confirmed ? std::clamp(value, kDialogMin, kDialogMax) : 0});
}

// [SECTION] Reminders

ReminderFile::ReminderFile(std::filesystem::path file, Log& log)
    : file_(std::move(file)), log_(log) {
    const files::FileRead read = files::readWhole(file_, kMaxReminderBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        if (read.outcome != files::ReadOutcome::Missing)
            log_.line("the reminder file is unreadable; starting afresh");
        return;
    }
    int dropped = 0;
    pending_ = parse(read.text, dropped);
    if (pending_.size() > kMaxReminders) {
        pending_.erase(pending_.begin(),
                       pending_.end() - static_cast<std::ptrdiff_t>(kMaxReminders));
    }
    if (dropped > 0) {
        log_.line("reminder file: " + std::to_string(dropped) + " malformed line(s) dropped");
        save();
    }
}

std::string ReminderFile::format(const std::vector<Reminder>& reminders) {
    std::string out(kReminderHeader);
    for (const Reminder& r : reminders) {
        out += "R ";
        base::appendShortest(out, r.fireTime);
        for (const std::string* field : {&r.title, &r.message, &r.data}) {
            out += ' ';
            base::appendQuoted(out, *field);
        }
        out += '\n';
    }
    return out;
}

std::vector<Reminder> ReminderFile::parse(std::string_view text, int& dropped) {
    std::vector<Reminder> out;
    dropped = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line[0] == '#') continue;
        Reminder r;
        if (parseReminder(line, r)) {
            out.push_back(std::move(r));
        } else {
            ++dropped;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Reminder& a, const Reminder& b) { return a.fireTime < b.fireTime; });
    return out;
}

void ReminderFile::add(Reminder reminder) {
    auto at = std::upper_bound(pending_.begin(), pending_.end(), reminder.fireTime,
                               [](double t, const Reminder& r) { return t < r.fireTime; });
    pending_.insert(at, std::move(reminder));
    if (pending_.size() > kMaxReminders) pending_.erase(pending_.begin());
    save();
}

std::vector<Reminder> ReminderFile::takeDue(double now) {
    auto end = std::find_if(pending_.begin(), pending_.end(),
                            [now](const Reminder& r) { return r.fireTime > now; });
    std::vector<Reminder> due(std::make_move_iterator(pending_.begin()),
                              std::make_move_iterator(end));
    if (!due.empty()) {
        pending_.erase(pending_.begin(), end);
        save();
    }
    return due;
}

void ReminderFile::save() {
    const files::Replaced done = files::replaceFile(file_, format(pending_));
    if (!done.status) log_.line("could not save the reminders: " + done.status.message());
}

BrowserNotifier::BrowserNotifier(ReminderFile& file, Clock& clock, Log& log)
    : file_(file), clock_(clock), log_(log) {}

void BrowserNotifier::schedule(double fireTime, std::string_view title, std::string_view message,
                               std::string_view data) {
    if (!asked_) {
        asked_ = true;
        vantor_js_ask_notification_permission();
    }
    file_.add(Reminder{fireTime, text(title), text(message), text(data)});
}

void BrowserNotifier::notice(std::string_view title, std::string_view message) {
    vantor_js_notice(text(title).c_str(), text(message).c_str());
}

void BrowserNotifier::fireDue() {
    for (const Reminder& r : file_.takeDue(clock_.now())) {
        if (vantor_js_notify(r.title.c_str(), r.message.c_str()) == 0) {
            log_.line("reminder not shown (no notification permission): " + r.title + " - " +
                      r.message);
        }
    }
}

// [SECTION] Adverts

HouseAds::HouseAds(Log& log, MsFn ms) : log_(log), ms_(std::move(ms)) {}

void HouseAds::init(std::string_view, std::string_view) {}

void HouseAds::addBanner() {
    if (banner_) return;
    banner_ = true;
    vantor_js_show_banner();
}

void HouseAds::loadInterstitial() {
    state_ = State::Loading;
    loadStart_ = ms_();
}

InterstitialStatus HouseAds::interstitialStatus() {
    switch (state_) {
        case State::None:
            return InterstitialStatus::None;
        case State::Shown:
            return InterstitialStatus::Shown;
        case State::Loading:
            break;
    }
    return ms_() - loadStart_ >= kLoadMs ? InterstitialStatus::Ready : InterstitialStatus::Loading;
}

void HouseAds::showInterstitial() {
    if (interstitialStatus() != InterstitialStatus::Ready) {
        log_.line("the interstitial is not ready; nothing shown");
        return;
    }
    state_ = State::Shown;
    vantor_js_show_interstitial();
}

// [SECTION] Social

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8Length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string outboxLine(std::string_view path, std::string_view method, const Params& params) {
    std::string line =
        "{\"path\":" + jsonString(path) + ",\"method\":" + jsonString(method) + ",\"params\":{";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) line += ',';
        line += jsonString(params[i].first) + ':' + jsonString(params[i].second);
    }
    line += "}}\n";
    return line;
}

BrowserSocial::BrowserSocial(std::filesystem::path outbox, Log& log, EmitFn emit)
    : outbox_(std::move(outbox)),
      log_(log),
      emit_(std::move(emit)),
      webShare_(vantor_js_can_share() != 0) {
    if (webShare_) status_ = LoginStatus::State::Authorised;  // the share sheet needs no login
}

LoginStatus BrowserSocial::loginStatus() {
    return LoginStatus::of(status_);
}

void BrowserSocial::login(const std::vector<std::string>& permissions) {
    using State = LoginStatus::State;
    if (status_ == State::Authorised || status_ == State::Processing) return;
    status_ = State::Processing;
    std::string list;
    for (const std::string& p : permissions) list += p + "\n";
    vantor_js_consent(list.c_str());
}

void BrowserSocial::consentAnswered(bool allowed) {
    if (status_ != LoginStatus::State::Processing) return;
    status_ = allowed ? LoginStatus::State::Authorised : LoginStatus::State::Denied;
}

void BrowserSocial::graphRequest(std::string_view path, std::string_view method,
                                 const Params& params) {
    if (webShare_) {
        std::string message;
        std::string link;
        for (const auto& [key, value] : params) {
            if (key == "message") message = value;
            if (key == "link") link = value;
        }
        vantor_js_share(message.c_str(), link.c_str());
        return;
    }
    const files::Status appended = files::appendLine(outbox_, outboxLine(path, method, params));
    if (!appended) {
        log_.line("could not record the post in " + outbox_.string() + ": " + appended.message());
    }
    emit_(SocialOutcome{appended ? RequestOutcome::Sent : RequestOutcome::Failed});
}

void BrowserSocial::shareFinished(bool sent) {
    emit_(SocialOutcome{sent ? RequestOutcome::Sent : RequestOutcome::Failed});
}

}  // namespace vantor::web
