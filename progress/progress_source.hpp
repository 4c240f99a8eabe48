// The progress view of the save file as it stands, computed once per change of the file: a
// view asked for again while the store's document and today's date are what they were is the
// one already made. Both builds ask here when the view opens and while it shows.
#pragma once

#include <cstdint>
#include <optional>

#include "progress/progress_view.hpp"
#include "save/ini_store.hpp"

namespace vantor::progress {

class ProgressSource {
  public:
    // The view of the save file in `store` on the date of `now`, through one access of its own
    // (so not inside another). A file that cannot be read for now gives the view of no history.
    const ProgressView& view(IniStore& store, double now);
    // How many times a view was computed: for checks of the once per change.
    std::uint64_t computed() const { return computed_; }

  private:
    std::optional<ProgressView> view_;
    std::uint64_t changes_ = 0;
    bool readable_ = false;
    std::uint64_t computed_ = 0;
};

}  // namespace vantor::progress
