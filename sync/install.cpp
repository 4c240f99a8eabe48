#include "sync/install.hpp"

#include <optional>

#include "save/save_file.hpp"

namespace vantor::sync {

bool install(IniStore& store, const std::string& startText, const Outcome& outcome,
             const History& history) {
    if (!outcome.local) return true;
    store.open(save::kFileName);
    const std::optional<std::string> now = store.text();
    if (!now) {
        store.close();
        return false;
    }
    const std::string text =
        *now == startText ? *outcome.local : history.merge(*now, *outcome.local);
    if (text != *now) store.replaceText(text);
    return store.close();
}

}  // namespace vantor::sync
