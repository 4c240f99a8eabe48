/*
 * Writes text as one quoted token without raw line breaks and reads such a token back; the escapes
 * of appendQuoted and the cases of unquote must change together, or written text no longer reads
 * back.
 */
#include "base/quote.hpp"

namespace vantor::base {

void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back('"');
}

std::string quoted(std::string_view text) {
    std::string out;
    // Exact when nothing is escaped; each escape adds one byte more.
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

bool unquote(std::string_view text, std::string& out) {
    // The size test keeps a lone quote from serving as both ends and size() - 2 from wrapping.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    const std::string_view body = text.substr(1, text.size() - 2);
    if (body.find_first_of("\"\\") == std::string_view::npos) {  // the usual case: no escapes
        out.assign(body);
        return true;
    }
    // From here on a false return leaves `out` partly filled.
    out.clear();
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return false;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash that ends the body, as in "a\", has escaped the closing quote, so the string
        // is unterminated.
        if (++i == body.size()) return false;
        switch (body[i]) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace vantor::base
