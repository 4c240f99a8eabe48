#include "platform/sdl/sdl_social.hpp"

#include <memory>

#include "files/files.hpp"

namespace vantor::sdl {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one (overlong
// forms, surrogates and code points above U+10FFFF included).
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
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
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
        line += jsonString(params[i].first);
        line += ':';
        line += jsonString(params[i].second);
    }
    line += "}}\n";
    return line;
}

DesktopSocial::DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                             EmitFn emit)
    : overlays_(overlays), outbox_(std::move(outbox)), log_(log), emit_(std::move(emit)) {}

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
    const files::Status appended = files::appendLine(outbox_, outboxLine(path, method, params));
    if (!appended) {
        log_.line("could not record the post in " + outbox_.string() + ": " + appended.message());
    }
    emit_(SocialOutcome{appended ? RequestOutcome::Sent : RequestOutcome::Failed});
}

}  // namespace vantor::sdl
