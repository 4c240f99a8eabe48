// The button labels of labels.tsv, read by the same rules in every build: the window's renderer
// draws them over its images, the browser's page over its canvas and its advert overlays.
//
// One label a line, five fields separated by tabs: image name, frame, label text, pixel size,
// colour, e.g. "training\t0\tTraining\t32\t#ffffff". Blank lines and lines starting with '#' are
// comments; a line ending in "\r" is read without it. A line is refused (and counted) unless
//   - the name is an asset name (isAssetName),
//   - the frame is a whole number 0 or more, in plain digits,
//   - the label text is not empty,
//   - the size is a whole number from 4 to 200, in plain digits,
//   - the colour is "#rrggbb" in hexadecimal digits of either case.
// A later line for the same image frame replaces an earlier one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantor::shared {

// A name an image may have: 1 to 64 ASCII letters, digits, '_' or '-'. Nothing else can name a
// file outside the image folder.
bool isAssetName(std::string_view name);

struct LabelColour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const LabelColour&) const = default;
};

struct Label {
    std::string text;
    int size = 0;  // in screen units
    LabelColour colour;
    bool operator==(const Label&) const = default;
};

// Image name and frame.
using LabelKey = std::pair<std::string, int>;

struct LabelTable {
    std::map<LabelKey, Label> labels;
    int refused = 0;  // lines that were neither comments nor labels
};

// One line (without its "\n") that is a label: its key and label; empty for a comment or a
// line the rules above refuse.
std::optional<std::pair<LabelKey, Label>> parseLabelLine(std::string_view line);

// The whole of labels.tsv.
LabelTable parseLabels(std::string_view text);

// The table as JSON, keyed "name:frame": {"name:frame": {"text": ..., "size": ...,
// "color": "#rrggbb"}}, the colour in lower case: how a page or a build script takes it.
std::string labelsJson(const LabelTable& table);

}  // namespace vantor::shared
