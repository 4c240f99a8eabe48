// libFuzzer target over the save-file reader. The input is the text of a save file. Beyond not
// crashing, it checks that a load and a save settle at once (saving the reloaded text changes
// nothing) and that values written into whatever the file held read back exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/real_text.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace {

namespace save = vantor::save;
using vantor::IniDocument;

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            std::abort();     \
        }                     \
    } while (false)

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads as the app makes them: the save1 keys, and the log entries a record page lists.
double readLikeTheApp(const IniDocument& doc) {
    double sum = 0;
    for (const std::string_view key :
         {save::kFirsttime, save::kProgress, save::kTotal, save::kDay, save::kNextworkout}) {
        const double* real = doc.findReal(save::kSave1, key);
        if (real != nullptr) sum += save::logKey(*real).size();
        // A value reads as both types only when it is a quoted number, and then as one value.
        const std::string* string = doc.findString(save::kSave1, key);
        double parsed = 0;
        FUZZ_CHECK(string == nullptr || real == nullptr ||
                   (vantor::base::parseReal(*string, parsed) && sameBits(parsed, *real)));
    }
    const double* day = doc.findReal(save::kSave1, save::kDay);
    const double newest = (day != nullptr ? *day : save::kDayDefault) - 1;
    for (int i = 0; i < 10; ++i) {
        const std::string key = save::logKey(newest - i);
        if (const std::string* date = doc.findString(save::kDate, key)) sum += date->size();
        if (const double* count = doc.findReal(save::kDailytotal, key)) sum += *count > 0;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(text);
    volatile double sink = readLikeTheApp(doc);
    (void)sink;

    const std::string saved = doc.serialize();
    FUZZ_CHECK(IniDocument::parse(saved).serialize() == saved);

    // Values and names to write, taken from the input itself.
    double real = 0;
    if (size >= sizeof real) std::memcpy(&real, data + size - sizeof real, sizeof real);
    const std::string_view string = text.substr(0, std::min<std::size_t>(size, 40));
    const std::string_view name = text.substr(size / 2, 12);

    // Any double makes a key: digits with at most a leading minus, or a non-finite name.
    const std::string anyKey = save::logKey(real);
    FUZZ_CHECK(!std::isfinite(real) ||
               anyKey.find_first_not_of("0123456789", anyKey[0] == '-' ? 1 : 0) ==
                   std::string::npos);

    const double* day = doc.findReal(save::kSave1, save::kDay);
    const std::string logKey = save::logKey(day != nullptr ? *day : 0);
    FUZZ_CHECK(doc.setReal(save::kSave1, save::kTotal, real));
    FUZZ_CHECK(doc.setString(save::kDate, logKey, string));
    FUZZ_CHECK(doc.setReal(save::kDailytotal, logKey, real));
    const bool storable = IniDocument::isStorableSection(name) && IniDocument::isStorableKey(name);
    FUZZ_CHECK(doc.setString(name, name, string) == storable);

    const IniDocument back = IniDocument::parse(doc.serialize());
    const double* total = back.findReal(save::kSave1, save::kTotal);
    if (std::isfinite(real)) {
        FUZZ_CHECK(total != nullptr && sameBits(*total, real));
    } else {
        FUZZ_CHECK(total == nullptr);  // stored, but reads as the default
    }
    const std::string* date = back.findString(save::kDate, logKey);
    FUZZ_CHECK(date != nullptr && *date == string);
    if (storable) {
        const std::string* named = back.findString(name, name);
        FUZZ_CHECK(named != nullptr && *named == string);
    }
    FUZZ_CHECK(back.serialize() == doc.serialize());
    return 0;
}
