/*
 * Turns the tab-separated label file into a table and the table into JSON. parseLabels cuts the
 * text into lines, drops comments and hands the rest to parseLabelLine, which checks the fields
 * and gives back a key and label or nothing. Lines refused there are only counted, so one bad line
 * does not cost the others.
 */
#include "platform/shared/labels.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

namespace vantor::shared {

namespace {

// A whole number in plain digits (no sign, no blanks), within int.
bool parseCount(std::string_view text, int& out) {
    // from_chars alone would take a minus sign, so the digits are checked first. A number too big
    // for int, such as 99999999999, fails below through `ec`.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool parseColour(std::string_view text, LabelColour& out) {
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), isHexDigit)) {
        return false;
    }
    unsigned value = 0;
    // Six checked hex digits cannot fail or overflow, so the result is not looked at. For
    // "#ff8000" the value is 0xff8000; the shifts and the casts to 8 bits give 255, 128 and 0.
    std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    out = LabelColour{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value)};
    return true;
}

}  // namespace

bool isAssetName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

std::optional<std::pair<LabelKey, Label>> parseLabelLine(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        // A sixth field is enough to refuse the line, so splitting stops there.
        if (tab == std::string_view::npos || fields.size() > 5) break;
        line.remove_prefix(tab + 1);
    }
    int frame = 0;
    Label label;
    // The count of fields is tested first, as the tests after it index up to fields[4].
    if (fields.size() != 5 || !isAssetName(fields[0]) || !parseCount(fields[1], frame) ||
        fields[2].empty() || !parseCount(fields[3], label.size) || label.size < 4 ||
        label.size > 200 || !parseColour(fields[4], label.colour)) {
        return std::nullopt;
    }
    label.text = std::string(fields[2]);
    return std::make_pair(LabelKey{std::string(fields[0]), frame}, std::move(label));
}

LabelTable parseLabels(std::string_view text) {
    LabelTable table;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack its newline; the whole rest is then taken, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (auto parsed = parseLabelLine(line)) {
            table.labels[std::move(parsed->first)] = std::move(parsed->second);
        } else {
            ++table.refused;
        }
    }
    return table;
}

std::string labelsJson(const LabelTable& table) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, label] : table.labels) {
        // Room for '#', six digits and the terminating zero.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", label.colour.r, label.colour.g,
                      label.colour.b);
        out[key.first + ":" + std::to_string(key.second)] = {
            {"text", label.text}, {"size", label.size}, {"color", colour}};
    }
    // Label texts are the file's own bytes; one that is no UTF-8 is written with U+FFFD.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantor::shared
