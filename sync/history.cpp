#include "sync/history.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "save/history_state.hpp"
#include "save/ini_document.hpp"
#include "save/merge.hpp"
#include "save/save_check.hpp"

namespace vantor::sync {

namespace {

// The entries of a text, each as its section's name and its line, sorted: what the document
// holds, with the order of sections and keys and the form of its line ends left out. Views into
// the text, so that comparing two files allocates only the two lists.
using Entry = std::pair<std::string_view, std::string_view>;

std::vector<Entry> entriesOf(std::string_view text) {
    std::vector<Entry> entries;
    std::string_view section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        entries.emplace_back(section, line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

bool sameEntries(std::string_view a, std::string_view b) {
    return a == b || entriesOf(a) == entriesOf(b);
}

History saveFileHistory() {
    History history;
    history.check = [](std::string_view text) -> std::optional<std::string> {
        save::CheckedSave checked = save::checkSaveFile(text);
        if (checked.passed()) return std::nullopt;
        return std::move(checked.refusal);
    };
    history.merge = [](std::string_view local, std::string_view server) {
        return save::merge(IniDocument::parse(local), IniDocument::parse(server)).serialize();
    };
    history.same = sameEntries;
    history.generation = [](std::string_view text) {
        return save::generationOf(IniDocument::parse(text));
    };
    return history;
}

}  // namespace vantor::sync
