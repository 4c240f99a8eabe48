#include "shell/csv_export.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/screen.hpp"
#include "files/files.hpp"
#include "program/datetime.hpp"
#include "save/ini_document.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// The save store reads no larger file either.
constexpr std::size_t kMaxSaveBytes = std::size_t{64} << 20;

void appendField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string dateField(const std::string* text) {
    if (text == nullptr || *text == save::kDateDefault) return "";
    if (const auto date = program::parseDateText(*text)) return program::isoDate(*date);
    return *text;
}

std::string readFailure(const files::FileRead& read) {
    switch (read.outcome) {
        case files::ReadOutcome::NotRegular:
            return "it is not a regular file";
        case files::ReadOutcome::TooLarge:
            return "it is larger than 64 MiB";
        case files::ReadOutcome::Unsteady:
            return "it kept changing while it was read";
        case files::ReadOutcome::Failed:
            return std::strerror(read.error);
        case files::ReadOutcome::Read:
        case files::ReadOutcome::Missing:
            break;
    }
    return "";
}

}  // namespace

std::string trainingLogCsv(const IniDocument& save) {
    std::string out = "day,date,push_ups\r\n";
    const double* day = save.findReal(save::kSave1, save::kDay);
    const double days = day != nullptr ? *day : save::kDayDefault;
    // A file holds at most kMaxParsedEntries entries, so a larger "Day" has no more keys to show.
    const double last = std::min(days, static_cast<double>(IniDocument::kMaxParsedEntries));
    for (double n = 0; n < last; ++n) {
        const std::string key = save::logKey(n);
        const std::string* date = save.findString(save::kDate, key);
        const double* pushUps = save.findReal(save::kDailytotal, key);
        if (date == nullptr && pushUps == nullptr) continue;
        out += numberText(n + 1);
        out += ',';
        appendField(out, dateField(date));
        out += ',';
        out += numberText(pushUps != nullptr ? *pushUps : save::kDailytotalDefault);
        out += "\r\n";
    }
    return out;
}

std::filesystem::path userDataFolder() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return base / "Vantor" / "ChestWorkout";
}

int exportTrainingLog(const std::filesystem::path& folder, const std::filesystem::path& file,
                      std::ostream& out, std::ostream& err) {
    const std::filesystem::path savePath = folder / std::string(save::kFileName);
    const files::FileRead read = files::readWhole(savePath, kMaxSaveBytes);
    if (read.outcome != files::ReadOutcome::Read && read.outcome != files::ReadOutcome::Missing) {
        err << "vantor: cannot read " << savePath.string() << ": " << readFailure(read) << '\n';
        return 1;
    }
    const std::string csv = trainingLogCsv(IniDocument::parse(read.text));
    if (file == "-") {
        out << csv << std::flush;
        if (!out) {
            err << "vantor: cannot write the CSV to standard output\n";
            return 1;
        }
        return 0;
    }
    std::ofstream target(file, std::ios::binary | std::ios::trunc);
    if (target) target << csv;
    if (target) target.close();
    if (!target) {
        err << "vantor: cannot write " << file.string() << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace vantor
