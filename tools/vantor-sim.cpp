// vantor-sim --data-dir DIR [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]
// Runs the app headless, reading a script from standard input and writing one line per event to
// standard output. A bad script line is reported on standard error with exit status 2.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>

#include "tools/sim/simulator.hpp"

namespace {

int usage(const std::string& why) {
    std::cerr << "vantor-sim: " << why << "\n"
              << "usage: vantor-sim --data-dir DIR [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vantor::SimOptions options;
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--data-dir") {
            options.dataDir = value;
            haveDir = !value.empty();
        } else if (arg == "--clock") {
            options.clock = vantor::parseClock(value);
            if (!options.clock) return usage("bad --clock " + value);
        } else if (arg == "--seed") {
            std::uint64_t seed = 0;
            auto res = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (res.ec != std::errc{} || res.ptr != value.data() + value.size())
                return usage("bad --seed " + value);
            options.seed = seed;
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (!haveDir) return usage("--data-dir is required");

    std::ios::sync_with_stdio(false);
    std::optional<vantor::Simulator> running;
    try {
        running.emplace(
            options, [](const std::string& line) { std::cout << line << '\n'; },
            [](const std::string& line) { std::cerr << "vantor-sim: " << line << '\n'; });
    } catch (const vantor::FolderInUse& busy) {
        std::cerr << "vantor-sim: " << busy.what() << '\n';
        return 1;
    }
    vantor::Simulator& sim = *running;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string error;
        if (!sim.run(line, error)) {
            std::cout.flush();
            std::cerr << "vantor-sim: " << error << '\n';
            return 2;
        }
    }
    std::cout.flush();
    return 0;
}
