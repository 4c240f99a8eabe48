/*
 * Turns a social request into one JSON line in the outbox and a share page address for the backend
 * to open. Login moves one state from Idle or Denied to Processing, and the card's answer moves it
 * on to Authorised or Denied. A request is recorded first and then shared, whatever became of the
 * record. Its outcome comes back later through sharePageDone() and finished(), which pass it to
 * the app through the emit function.
 */
#include "platform/shared/outbox.hpp"

#include "build_settings.hpp"
#include "save/json.hpp"

namespace vantor::shared {

std::string outboxLine(std::string_view path, std::string_view method, const Params& params) {
    using json::Json;
    Json parameters = Json::object();
    for (const auto& [key, value] : params) parameters[key] = value;
    Json line = Json::object();
    line["path"] = std::string(path);
    line["method"] = std::string(method);
    line["params"] = std::move(parameters);
    return json::dump(line) + "\n";
}

std::string sharePageAddress(std::string_view link) {
    // Every byte but the unreserved ones is escaped, so the link stays one value of the query.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address(build::kSharePageUrl);
    // The byte is unsigned because its value picks the hex digits: 0xC3 held in a signed char
    // would be negative and index before the table.
    for (const unsigned char c : link) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            address += static_cast<char>(c);
        } else {
            address += '%';
            // High half first, then low: '&' is 0x26, so it becomes "%26" and cannot start another
            // query value.
            address += kHex[c >> 4];
            address += kHex[c & 15];
        }
    }
    return address;
}

// [SECTION] The outbox file

Outbox::Outbox(std::filesystem::path file, Log& log, const files::Ops& ops)
    : file_(std::move(file)), log_(log), ops_(ops) {}

bool Outbox::record(std::string_view path, std::string_view method, const Params& params) {
    files::Found target = files::replacementTarget(file_);
    if (target.state == files::Found::State::Transient) {
        log_.line("could not record the post in " + file_.string() + ": " + target.why);
        return false;
    }
    // Something other than a usable file stands at the path. It is moved aside, never overwritten,
    // and if it cannot be moved the post stays unrecorded.
    if (target.state == files::Found::State::Unusable) {
        const files::SetAside aside = files::setAside(file_, ops_);
        if (!aside.moved) {
            log_.line("could not record the post: the outbox " + file_.string() +
                      " could not be used (" + target.why +
                      ") nor moved aside: " + aside.status.message());
            return false;
        }
        log_.line("the outbox could not be used (" + target.why + "): moved aside from " +
                  file_.string() + " to " + aside.to.string());
        // The path is free once the move has succeeded, so the line goes to the outbox's own path.
        target.target = file_;
    }
    const files::Status appended =
        files::appendLine(target.target, outboxLine(path, method, params), ops_);
    if (!appended) {
        log_.line("could not record the post in " + file_.string() + ": " + appended.message());
    }
    return appended.ok;
}

// [SECTION] Login by consent, posts to the outbox

ConsentSocial::ConsentSocial(std::filesystem::path outbox, Log& log, EmitFn emit,
                             AskConsentFn askConsent, const files::Ops& ops)
    : outbox_(std::move(outbox), log, ops),
      emit_(std::move(emit)),
      askConsent_(std::move(askConsent)) {}

void ConsentSocial::login(const std::vector<std::string>& permissions) {
    using State = LoginStatus::State;
    // Denied is let through, so a person who refused can be asked again.
    if (status_ == State::Authorised || status_ == State::Processing) return;
    // Set before the card is asked for: a backend that answers from within askConsent_ would
    // otherwise find no open card, and its answer would be ignored.
    status_ = State::Processing;
    askConsent_(permissions);
}

void ConsentSocial::consentAnswered(bool allowed) {
    if (status_ != LoginStatus::State::Processing) return;
    status_ = allowed ? LoginStatus::State::Authorised : LoginStatus::State::Denied;
}

void ConsentSocial::graphRequest(std::string_view path, std::string_view method,
                                 const Params& params) {
    // The record of what was shared; a record that fails is logged, and the share goes on.
    outbox_.record(path, method, params);
    // Both stay empty when the request lacks them. The address is then the share page's with
    // nothing after it.
    std::string message;
    std::string link;
    for (const auto& [key, value] : params) {
        if (key == "message") message = value;
        if (key == "link") link = value;
    }
    openSharePage(sharePageAddress(link), message);
}

void ConsentSocial::sharePageDone(bool opened, bool copied) {
    // Whether the message was copied is passed on only with an opened page; a failure carries no
    // such news.
    finished(opened ? SocialOutcome{RequestOutcome::SharePageOpened, copied}
                    : SocialOutcome{RequestOutcome::SharePageFailed});
}

void ConsentSocial::finished(SocialOutcome outcome) {
    emit_(outcome);
}

}  // namespace vantor::shared
