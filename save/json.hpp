// JSON as every file and bridge of the app reads and writes it: one value type (nlohmann-json's,
// members kept in the order they are put in) and one way to read, so that the browser's wasm
// carries one copy of the library's parser and writer, not one for each way of calling it.
// Where a text must keep its members in byte order of their names (the preferences file, what
// the page is told), sortedKeys() puts them so before writing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vantor::json {

using Json = nlohmann::ordered_json;

// The JSON value of `text` (the whole of it), or a discarded value where it is no JSON text.
Json parse(std::string_view text);

// `value` with the members of every object in it, at every depth, in byte order of their names.
Json sortedKeys(const Json& value);

// `value` as compact text; a string that is not UTF-8 has its bad bytes written as U+FFFD rather
// than thrown on.
std::string dump(const Json& value);

}  // namespace vantor::json
