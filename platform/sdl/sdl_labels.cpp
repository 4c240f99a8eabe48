// The button labels: labels.tsv read once, by the rules every build shares (shared::parseLabels),
// and drawn over their images.
#include "platform/sdl/sdl_render_common.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/shared/labels.hpp"

namespace vantor::sdl {

using namespace render;

// Null when this exact name and frame has no label; unlike the image files, there is no fallback
// shared by all frames. The pointer leads into labels_, so it must not be kept across
// loadLabels().
const SdlRenderer::Label* SdlRenderer::label(std::string_view name, int frame) const {
    auto it = labels_.find(std::make_pair(std::string(name), frame));
    return it == labels_.end() ? nullptr : &it->second;
}

TextStyle SdlRenderer::labelStyle(const Label& label) {
    return TextStyle{true, label.size,
                     SDL_Color{label.colour.r, label.colour.g, label.colour.b, 255}};
}

void SdlRenderer::loadLabels() {
    const files::FileRead read = files::readWhole(assetDir_ / "labels.tsv", kMaxLabelsBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        log_("labels.tsv in " + assetDir_.string() + ": " + readFailure(read) +
             "; buttons show no labels");
        // labels_ stays as it was, and label() then finds nothing new.
        return;
    }
    shared::LabelTable table = shared::parseLabels(read.text);
    labels_ = std::move(table.labels);
    // Malformed lines cost only themselves: the labels that parsed are already in place.
    if (table.refused > 0) {
        log_("labels.tsv: " + std::to_string(table.refused) + " malformed line(s) skipped");
    }
}

}  // namespace vantor::sdl
