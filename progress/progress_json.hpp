// The progress view as the browser's page takes it: every figure, square, bar and label with
// its words, made here so the page computes nothing of its own and says what the window says.
#pragma once

#include "progress/progress_view.hpp"
#include "save/json.hpp"

namespace vantor::progress {

// {"title", "words": {the headings and buttons' names}, "figures": [{"label","value"}],
//  "standing": [..], "legend": [..],
//  "calendar": {"page","pages","words","weeks","rows": [..], "months": [{"week","label"}],
//               "cells": [{"step","today","next","future","words"}] (column by column)},
//  "chart": {"words","top","topLabel","bars": [{"x0","x1","height","words"}],
//            "ticks": [{"x","label"}]},
//  "undated": [..]}
json::Json progressJson(const ProgressView& view, int page);

}  // namespace vantor::progress
