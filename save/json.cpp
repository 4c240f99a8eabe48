/*
 * Reads text into a JSON value and writes it back, marking malformed text with a discarded value
 * instead of an exception. Output keeps member order, so sorting must come before dump.
 */
#include "save/json.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantor::json {

Json parse(std::string_view text) {
    // The parser without a callback: the library's parse() carries a second, callback-driven one
    // for every input type it is called with.
    auto input = nlohmann::detail::input_adapter(text.data(), text.data() + text.size());
    nlohmann::detail::parser<Json, decltype(input)> parser(std::move(input), nullptr,
                                                           /*allow_exceptions=*/false,
                                                           /*skip_comments=*/false);
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> dom(result, /*allow_exceptions=*/false);
    // Strict refuses text left after the value: "1 2" is an error, not 1.
    parser.sax_parse(&dom, /*strict=*/true);
    // The handler builds straight into result, which may hold a partial value after an error.
    if (dom.is_errored()) result = Json(Json::value_t::discarded);
    return result;
}

Json sortedKeys(const Json& value) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& element : value) out.push_back(sortedKeys(element));
        return out;
    }
    if (!value.is_object()) return value;
    // Member names are const inside the object, so pointers are sorted instead.
    std::vector<const Json::object_t::value_type*> members;
    members.reserve(value.size());
    for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
    // "a10" comes before "a9".
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    Json out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    // Names are already unique, so appending skips emplace's search for an equal one.
    for (const auto* member : members)
        object.emplace_back(member->first, sortedKeys(member->second));
    return out;
}

std::string dump(const Json& value) {
    // The false leaves non-ASCII characters unescaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vantor::json
