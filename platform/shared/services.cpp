/*
 * Checks or bounds what comes in before passing it on: addresses go to launch(), proposed numbers
 * to openInteger(), and answers out through emit_.
 */
#include "platform/shared/services.hpp"

#include <algorithm>
#include <random>

namespace vantor::shared {

bool isPlainWebAddress(std::string_view address) {
    const bool web = address.starts_with("https://") || address.starts_with("http://");
    return web && std::none_of(address.begin(), address.end(), [](char c) {
               // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
               // signed, and be refused as blanks.
               return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
           });
}

void CheckedUrlOpener::open(UrlKind which, std::string_view address) {
    if (!isPlainWebAddress(address)) {
        log_.line("refused to open a web address that is not plain http or https");
        return;
    }
    launch(which, address);
}

std::string restOverText(int nextSet) {
    return "Rest over \u2014 time for set " + std::to_string(nextSet);
}

std::size_t SystemRandom::choose(std::size_t count) {
    if (!seeded_) {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        engine().seed(seed);
        // Set last, so if random_device throws, the next choice tries seeding again.
        seeded_ = true;
    }
    return SeededRandom::choose(count);
}

int NumberedDialogs::askInteger(std::string_view prompt, int proposed) {
    const int id = nextId_++;
    openInteger(id, prompt, std::clamp(proposed, kDialogMin, kDialogMax));
    return id;
}

void NumberedDialogs::answer(int id, bool confirmed, int value) {
    // The value is clamped again because openInteger() bounded only the proposal; a cancelled
    // dialog's value is ignored.
    emit_(DialogAnswer{id, confirmed, confirmed ? std::clamp(value, kDialogMin, kDialogMax) : 0});
}

}  // namespace vantor::shared
