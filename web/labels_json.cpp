// vantor-labels LABELS_TSV: the button labels of labels.tsv as the page's JSON table
// ({"name:frame": {"text", "size", "color"}}), read by the rules every build shares
// (platform/shared/labels.hpp). web/build_dist.py writes its output into the page's asset
// table, so the browser draws exactly the labels the window draws. A line the rules refuse is
// counted on standard error; a file that cannot be read exits with status 1.
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/shared/labels.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vantor-labels LABELS_TSV\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "vantor-labels: cannot read " << argv[1] << "\n";
        return 1;
    }
    const vantor::shared::LabelTable table = vantor::shared::parseLabels(text.str());
    if (table.refused > 0) {
        std::cerr << "vantor-labels: " << table.refused << " malformed line(s) skipped\n";
    }
    std::cout << vantor::shared::labelsJson(table) << "\n";
    return 0;
}
