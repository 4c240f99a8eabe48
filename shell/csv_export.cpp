/*
 * Builds the CSV of the training log in memory and delivers it to a stream or to a file outside
 * the data folder. exportTrainingLog drives the rest in a fixed order: the destination is checked,
 * the save is read, the text is built, and only then is anything written, so a refusal leaves the
 * destination untouched. The functions share no state. Each failure ends as one line on the error
 * stream and status 1.
 */
#include "shell/csv_export.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/screen.hpp"
#include "files/files.hpp"
#include "program/datetime.hpp"
#include "save/ini_document.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// A field is quoted only if it holds a character that would break the row; others are appended
// unchanged. For example, a"b,c becomes "a""b,c".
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

// A missing entry and the stored default both give an empty field. Text that does not parse as a
// date is returned as stored, which is why the caller still passes the result through appendField.
std::string dateField(const std::string* text) {
    if (text == nullptr || *text == save::kDateDefault) return "";
    if (const auto date = program::parseDateText(*text)) return program::isoDate(*date);
    return *text;
}

}  // namespace

bool isInDataFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path home = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    // weakly_canonical also accepts a file that does not exist yet: the part of the path that
    // exists is resolved through its links and the rest is normalised, so a new export file can be
    // checked too.
    const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) return false;
    // `target` at or below `home`: every part of `home` begins it.
    auto t = target.begin();
    // Whole path parts are compared, not characters, so /data/app2 does not count as lying below
    // /data/app. If the target ends first, it is above the folder and not in it.
    bool below = true;
    for (auto h = home.begin(); h != home.end(); ++h, ++t) {
        if (h->empty()) continue;  // the empty last part of "dir/"
        if (t == target.end() || *h != *t) {
            below = false;
            break;
        }
    }
    if (below) return true;
    // The path lies outside, but the file may still have a second name inside. Only an existing
    // regular file with at least two links can, so the folder is not scanned for the usual target.
    struct stat mine {};
    if (::stat(target.c_str(), &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_nlink < 2)
        return false;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat theirs {};
        // Device and inode together identify a file, as inode numbers repeat across file systems.
        // lstat looks at the entry itself, so a symbolic link in the folder that points to the
        // target is no match.
        if (::lstat(it->path().c_str(), &theirs) == 0 && theirs.st_dev == mine.st_dev &&
            theirs.st_ino == mine.st_ino)
            return true;
    }
    return false;
}

std::string trainingLogCsv(const IniDocument& save) {
    std::string out = "day,date,push_ups\r\n";
    const double* day = save.findReal(save::kSave1, save::kDay);
    const double days = day != nullptr ? *day : save::kDayDefault;
    // A file holds at most kMaxParsedEntries entries, so a larger "Day" has no more keys to show.
    const double last = std::min(days, static_cast<double>(IniDocument::kMaxParsedEntries));
    // Keys count from 0 while the day column counts from 1: a "Day" of 3 reads keys 0, 1 and 2 and
    // shows days 1, 2 and 3. Zero, a negative number or NaN runs no pass at all.
    for (double n = 0; n < last; ++n) {
        const std::string key = save::logKey(n);
        const std::string* date = save.findString(save::kDate, key);
        const double* pushUps = save.findReal(save::kDailytotal, key);
        // A gap writes no row but still uses up its number, so later days keep theirs.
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

// The switch has no default, so a new outcome can draw a compiler warning here. The size named for
// TooLarge has to stay in step with kMaxSaveBytes, and a successful read gives empty text.
std::string readFailure(const files::FileRead& read) {
    switch (read.outcome) {
        case files::ReadOutcome::Missing:
            return "there is no such file";
        case files::ReadOutcome::NotRegular:
            return "it is not a regular file";
        case files::ReadOutcome::TooLarge:
            return "it is larger than 64 MiB";
        case files::ReadOutcome::Unsteady:
            return "it kept changing while it was read";
        case files::ReadOutcome::Failed:
            return std::strerror(read.error);
        case files::ReadOutcome::Read:
            break;
    }
    return "";
}

int writeOutsideCopy(const std::filesystem::path& file, const std::string& text, std::ostream& err,
                     const files::Ops& ops) {
    const files::Found where = files::replacementTarget(file);
    if (where.state == files::Found::State::Unusable ||
        where.state == files::Found::State::Transient) {
        // The lookup's own explanation is preferred; the system error text is used only when there
        // is none.
        err << "vantor: cannot write " << file.string() << ": "
            << (where.why.empty() ? std::strerror(where.error) : where.why) << '\n';
        return 1;
    }
    const std::filesystem::path target = where.target.empty() ? file : where.target;
    std::error_code ec;
    // The path is made absolute first because a bare name such as log.csv has an empty parent,
    // which would fail the folder test.
    const std::filesystem::path parent = std::filesystem::absolute(target, ec).parent_path();
    if (!std::filesystem::is_directory(parent, ec)) {
        err << "vantor: cannot write " << file.string() << ": there is no folder "
            << parent.string() << '\n';
        return 1;
    }
    const files::Replaced replaced = files::replaceFile(target, text, ops);
    // Success is judged by whether the new file is in place, so a status that reports something
    // else does not turn the result into a failure.
    if (!replaced.inPlace) {
        err << "vantor: cannot write " << file.string() << ": " << replaced.status.message()
            << '\n';
        return 1;
    }
    return 0;
}

int exportTrainingLog(const std::filesystem::path& folder, const std::filesystem::path& file,
                      std::ostream& out, std::ostream& err, const files::Ops& ops) {
    if (file != "-" && isInDataFolder(folder, file)) {
        err << "vantor: will not write the CSV into the data folder " << folder.string() << ": "
            << file.string() << '\n';
        return 1;
    }
    const std::filesystem::path savePath = folder / std::string(save::kFileName);
    const files::FileRead read = files::readWhole(savePath, kMaxSaveBytes);
    // Missing passes on purpose: a person without a save gets an export, while every other failed
    // read stops before the destination is touched.
    if (read.outcome != files::ReadOutcome::Read && read.outcome != files::ReadOutcome::Missing) {
        err << "vantor: cannot read " << savePath.string() << ": " << readFailure(read) << '\n';
        return 1;
    }
    const std::string csv = trainingLogCsv(IniDocument::parse(read.text));
    if (file == "-") {
        // The flush pushes the text out before the stream is tested; otherwise a write error could
        // show up only after status 0 was chosen.
        out << csv << std::flush;
        if (!out) {
            err << "vantor: cannot write the CSV to standard output\n";
            return 1;
        }
        return 0;
    }
    return writeOutsideCopy(file, csv, err, ops);
}

}  // namespace vantor
