// The training-day log for a spreadsheet: `vantor --export-csv FILE` reads the save file and
// writes the log as CSV, without opening a window and without writing anything else: never
// into the data folder.
//
// The CSV has the header "day,date,push_ups" and one row per logged training day, oldest
// first, so the newest is last:
//   day       the training day's number, N + 1 for log key N (1 for the first day ever logged);
//   date      its date text ("Date"/N, "d/m/yyyy") as ISO 8601 YYYY-MM-DD; a text that is not a
//             real date in that form is written as it is stored, so nothing the file holds is
//             lost; "None" (no date, as the record pages read it) is an empty field;
//   push_ups  its push-ups ("Dailytotal"/N, 0 when missing) as the record pages show them.
// Rows are the log keys 0, 1, ... below "Day", as the record pages list them; a key with
// neither a date nor a count in the file has no row. A field holding a comma, a double quote,
// CR or LF is enclosed in double quotes with its quotes doubled, and every line ends in CR LF
// (RFC 4180).
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

#include "files/files.hpp"

namespace vantor {

class IniDocument;

// Whether writing `file` would write into `folder`, the data folder: `file` is the folder, lies
// in it (after every symbolic link on the way and at its end is followed), or is a second name
// (a hard link) of a file in it.
bool isInDataFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

// The largest save file the command line reads: the save store reads no larger one either.
inline constexpr std::size_t kMaxSaveBytes = std::size_t{64} << 20;

// Why `read` did not read a file, in words for a one-line message.
std::string readFailure(const files::FileRead& read);

// Writes `text` to `file`, a file the person named outside the data folder, crash-safely
// (files::replaceFile, made 0600; a symbolic link there is followed and stays). Returns the exit
// status: 0, or 1 with one line on `err` and `file` untouched when it cannot be written or its
// folder is missing.
int writeOutsideCopy(const std::filesystem::path& file, const std::string& text, std::ostream& err,
                     const files::Ops& ops = {});

// The CSV of the log that `save` holds.
std::string trainingLogCsv(const IniDocument& save);

// Reads savedata.ini in `folder` and writes the CSV of its log to `file`, or to `out` when
// `file` is "-". The file is replaced crash-safely (files::replaceFile, made 0600; a symbolic
// link there is followed and stays), so a failed or interrupted export leaves what was there
// whole. Returns the exit status: 0; or 1, with one line on `err` and `file` untouched, when the
// save file is there but cannot be read, when `file` would be the save file or any other file of
// the data folder (the folder itself, a file in it, a link leading there, a second name of one
// of its files), when its folder is missing, or when it cannot be written. No save file is an
// empty log: the header alone.
int exportTrainingLog(const std::filesystem::path& folder, const std::filesystem::path& file,
                      std::ostream& out, std::ostream& err, const files::Ops& ops = {});

}  // namespace vantor
