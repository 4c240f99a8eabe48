/*
 * Opens the store, compares its state and today's date with those behind the kept view, recomputes
 * on a difference, and closes the store before returning.
 */
#include "progress/progress_source.hpp"

#include "save/save_file.hpp"

namespace vantor::progress {

const ProgressView& ProgressSource::view(IniStore& store, double now) {
    store.open(save::kFileName);
    const IniDocument* doc = store.document();
    // Comparing readable_ too makes a file that becomes unreadable, or readable again, count as a
    // change.
    const bool same = view_ && readable_ == (doc != nullptr) &&
                      changes_ == store.documentChanges() && view_->today == dayOf(now);
    if (!same) {
        static const IniDocument kNoFile;
        const IniDocument& file = doc ? *doc : kNoFile;  // both lvalues: no copy of the file
        view_ = progressView(file, now);
        changes_ = store.documentChanges();
        readable_ = doc != nullptr;
        ++computed_;
    }
    store.close();
    // The reference is to view_, so a later recomputation replaces what it shows.
    return *view_;
}

}  // namespace vantor::progress
