/*
 * Checks a typed folder address and derives from it the folder and file URLs and the host. The
 * text passes through a chain of tests, each assuming the earlier ones held, and the first that
 * fails returns its sentence. The host is isolated before the scheme rule is applied, because
 * plain http depends on whether the host is loopback.
 */
#include "sync/address.hpp"

#include <algorithm>
#include <cctype>

#include "save/save_file.hpp"

namespace vantor::sync {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A dotted quad whose first part is 127.
bool isLoopbackIPv4(std::string_view host) {
    int parts = 0;
    std::size_t at = 0;
    int first = -1;
    // The bound includes the end of the text so that a trailing dot yields one more, empty part
    // and is refused, as in 127.0.0.1. with its last dot. An empty host fails the same way.
    while (at <= host.size()) {
        std::size_t end = host.find('.', at);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view part = host.substr(at, end - at);
        // At most three digits keep the value at 999 or below, so it cannot overflow before the
        // range test.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        at = end + 1;
    }
    return parts == 4 && first == 127;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    return host == "localhost" || host == "::1" || isLoopbackIPv4(host);
}

std::variant<FolderAddress, std::string> checkFolderAddress(std::string_view address) {
    for (const char c : address) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return std::string("The address holds a blank or a control character.");
    }
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string("The address must start with https://.");
    const std::string scheme = lower(address.substr(0, schemeEnd));
    if (scheme != "https" && scheme != "http")
        return std::string("The address must start with https://.");
    const std::string_view rest = address.substr(schemeEnd + 3);
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::string("The address must name a folder, with no ? or # in it.");
    // Without a slash, everything after the scheme is the authority.
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    const std::string_view authority = rest.substr(0, pathStart);
    if (authority.find('@') != std::string_view::npos)
        return std::string(
            "The address must not hold a user name or password: give them separately.");
    std::string_view hostPart = authority;
    // Brackets are handled first because an IPv6 host itself holds colons: [::1]:8080 gives ::1,
    // where a cut at the first colon would leave only the bracket. After the closing bracket only
    // a colon or nothing may follow.
    if (!hostPart.empty() && hostPart.front() == '[') {
        const std::size_t close = hostPart.find(']');
        if (close == std::string_view::npos) return std::string("The address's host is malformed.");
        const std::string_view after = hostPart.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::string("The address's host is malformed.");
        hostPart = hostPart.substr(1, close - 1);
    } else {
        hostPart = hostPart.substr(0, hostPart.find(':'));
    }
    if (hostPart.empty()) return std::string("The address names no host.");

    FolderAddress out;
    out.host = lower(hostPart);
    out.loopback = isLoopbackHost(out.host);
    if (scheme == "http" && !out.loopback)
        return std::string(
            "The address must start with https:// (plain http only reaches this machine).");

    // Only the scheme is lowered here. The rest keeps its letter case, since paths can be
    // case-sensitive.
    std::string folder = scheme + "://" + std::string(rest);
    const std::string fileSuffix = "/" + std::string(save::kFileName);
    if (folder.size() > fileSuffix.size() &&
        folder.compare(folder.size() - fileSuffix.size(), fileSuffix.size(), fileSuffix) == 0)
        folder.resize(folder.size() - save::kFileName.size());
    if (folder.back() != '/') folder += '/';
    out.folder = folder;
    out.fileUrl = folder + std::string(save::kFileName);
    return out;
}

}  // namespace vantor::sync
