#include "platform/sdl/sdl_social.hpp"

#include <memory>
#include <nlohmann/json.hpp>

#include "files/files.hpp"

namespace vantor::sdl {

std::string outboxLine(std::string_view path, std::string_view method, const Params& params) {
    using Json = nlohmann::ordered_json;
    Json parameters = Json::object();
    for (const auto& [key, value] : params) parameters[key] = value;
    Json line = Json::object();
    line["path"] = std::string(path);
    line["method"] = std::string(method);
    line["params"] = std::move(parameters);
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

DesktopSocial::DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                             EmitFn emit, const files::Ops& ops)
    : overlays_(overlays),
      outbox_(std::move(outbox)),
      log_(log),
      emit_(std::move(emit)),
      ops_(ops) {}

void DesktopSocial::login(const std::vector<std::string>& permissions) {
    // One consent card at a time; an authorised session needs none.
    using State = LoginStatus::State;
    if (status_ == State::Authorised || status_ == State::Processing) return;
    status_ = State::Processing;
    overlays_.open(std::make_unique<ConsentOverlay>(permissions, [this](bool allowed) {
        status_ = allowed ? State::Authorised : State::Denied;
    }));
}

void DesktopSocial::graphRequest(std::string_view path, std::string_view method,
                                 const Params& params) {
    const bool recorded = record(outboxLine(path, method, params));
    emit_(SocialOutcome{recorded ? RequestOutcome::Sent : RequestOutcome::Failed});
}

bool DesktopSocial::record(const std::string& line) {
    files::Found target = files::replacementTarget(outbox_);
    if (target.state == files::Found::State::Transient) {
        log_.line("could not record the post in " + outbox_.string() + ": " + target.why);
        return false;
    }
    if (target.state == files::Found::State::Unusable) {
        const files::SetAside aside = files::setAside(outbox_, ops_);
        if (!aside.moved) {
            log_.line("could not record the post: the outbox " + outbox_.string() +
                      " could not be used (" + target.why +
                      ") nor moved aside: " + aside.status.message());
            return false;
        }
        log_.line("the outbox could not be used (" + target.why + "): moved aside from " +
                  outbox_.string() + " to " + aside.to.string());
        target.target = outbox_;
    }
    const files::Status appended = files::appendLine(target.target, line, ops_);
    if (!appended) {
        log_.line("could not record the post in " + outbox_.string() + ": " + appended.message());
    }
    return appended.ok;
}

}  // namespace vantor::sdl
