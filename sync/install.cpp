#include "sync/install.hpp"

#include <optional>

#include "save/history_state.hpp"
#include "save/kept_copies.hpp"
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
    if (outcome.adopted) {
        // Another device's new generation replaces this history whole: what the file holds now
        // (a day saved meanwhile included) is kept aside first, and nothing is replaced when
        // that fails.
        const IniDocument* doc = store.document();
        if (doc != nullptr && !doc->empty()) {
            const save::Kept kept =
                save::keepCopy(store.folder(), save::KeptKind::BeforeSync, *now);
            if (!kept) {
                store.close();
                return false;
            }
        }
        store.replaceText(*outcome.local);
        if (!store.close()) return false;
        save::HistoryState state = save::readHistoryState(store.folder());
        state.generation = *outcome.adopted;
        return save::writeHistoryState(store.folder(), state).ok;
    }
    const std::string text =
        *now == startText ? *outcome.local : history.merge(*now, *outcome.local);
    if (text != *now) store.replaceText(text);
    return store.close();
}

}  // namespace vantor::sync
