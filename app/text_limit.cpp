#include "app/text_limit.hpp"

#include <algorithm>

namespace vantor {

namespace {

// The length in bytes of the character that starts at text[at]: a lead byte with as many of the
// continuation bytes it announces as follow it, or the one byte when it starts no sequence.
std::size_t charLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t wanted = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        wanted = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        wanted = 2;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        wanted = 3;
    }
    std::size_t length = 1;
    while (length <= wanted && at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xc0) == 0x80) {
        ++length;
    }
    return length;
}

// Where the line that starts at `at` ends: at its "\r\n" or "\n", or at the end of the text.
// `cut` is set to the end of its first kMaxLineChars characters when it has more.
std::size_t lineEnd(std::string_view text, std::size_t at, std::size_t& cut) {
    std::size_t chars = 0;
    cut = std::string_view::npos;
    std::size_t i = at;
    while (i < text.size() && text[i] != '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') break;
        if (chars == kMaxLineChars) {
            cut = i;
            // The rest of the line is not drawn; only its end is wanted.
            const std::size_t nl = text.find('\n', i);
            i = nl == std::string_view::npos ? text.size() : nl;
            if (i > cut && text[i - 1] == '\r' && i < text.size()) --i;
            return i;
        }
        i += charLength(text, i);
        ++chars;
    }
    return i;
}

// The length of the line break at `at` (0 at the end of the text).
std::size_t breakLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    return text[at] == '\r' ? 2 : 1;
}

}  // namespace

bool withinTextLimit(std::string_view text) {
    // No line of a text this short can hold more characters than it has bytes, so only its
    // lines are counted (every line break holds one "\n"): the case of every text the app
    // draws each frame.
    if (text.size() <= kMaxLineChars) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < kMaxTextLines;
    }
    std::size_t lines = 0;
    for (std::size_t at = 0;;) {
        if (++lines > kMaxTextLines) return false;
        std::size_t cut = 0;
        const std::size_t end = lineEnd(text, at, cut);
        if (cut != std::string_view::npos) return false;
        const std::size_t step = breakLength(text, end);
        if (step == 0) return true;
        at = end + step;
    }
}

std::string limitText(std::string_view text) {
    std::string out;
    std::size_t lines = 0;
    for (std::size_t at = 0;;) {
        std::size_t cut = 0;
        const std::size_t end = lineEnd(text, at, cut);
        const std::size_t step = breakLength(text, end);
        const bool more = step != 0 && ++lines == kMaxTextLines;
        if (cut != std::string_view::npos) {
            out.append(text.substr(at, cut - at));
            out.append(kEllipsis);
        } else {
            out.append(text.substr(at, end - at));
            if (more) out.append(kEllipsis);
        }
        if (step == 0 || more) return out;
        out.append(text.substr(end, step));
        at = end + step;
    }
}

void LimitedRenderer::text(Font font, double x, double y, Align align, Color color,
                           std::string_view text) {
    if (withinTextLimit(text)) {
        target_.text(font, x, y, align, color, text);
    } else {
        target_.text(font, x, y, align, color, limitText(text));
    }
}

}  // namespace vantor
