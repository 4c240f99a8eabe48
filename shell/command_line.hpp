// The command lines of the app and of its tools, read one way: typed options on CLI11, with the
// usage text from the options themselves and one rule for errors. A program declares its
// options, each bound to the variable it fills, then calls parse() before it does anything:
//
//   cli::CommandLine line("vantor-sim", "Runs the app headless ...", cli::OnError::Line);
//   line.path("--data-dir", "DIR", options.dataDir, "the folder of savedata.ini",
//   cli::Need::Required); if (auto status = line.parse(argc, argv)) return *status;
//
// An error (an unknown option, a missing or malformed value, a value given to a flag as in
// --version=3, a missing required option) ends the
// program with status 2 before anything is created or written; --help and --version end it with
// status 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/standard_streams.hpp"

namespace vantor::cli {

// How an error is reported on standard error.
enum class OnError {
    Line,          // one line: "PROGRAM: WHAT IS WRONG (PROGRAM --help shows the usage)"
    LineAndUsage,  // the line "PROGRAM: WHAT IS WRONG", then the usage
};

enum class Need { Optional, Required };

class CommandLine {
  public:
    CommandLine(std::string program, std::string description, OnError onError);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // NAME VALUE, a path; `valueName` names the value in the usage ("DIR"). An empty value is an
    // error; a required option must be given.
    void path(const std::string& name, const std::string& valueName, std::filesystem::path& into,
              const std::string& help, Need need = Need::Optional);
    // NAME VALUE, a text (an address, a name); an empty value is an error.
    void text(const std::string& name, const std::string& valueName, std::string& into,
              const std::string& help);
    // NAME YYYY-MM-DDTHH:MM:SS, a real local date and time, as a date-time value.
    void dateTime(const std::string& name, std::optional<double>& into, const std::string& help);
    // NAME N, a whole number from 0 to 2^64 - 1 written in decimal digits alone (no sign, no
    // blanks, no 0x).
    void number(const std::string& name, std::optional<std::uint64_t>& into,
                const std::string& help);
    // NAME on|off, a switch: exactly "on" or "off".
    void onOff(const std::string& name, std::optional<bool>& into, const std::string& help);
    // NAME alone, which sets `into`. A flag takes no value: "NAME=VALUE" is an error, as it is
    // for --help and --version.
    void flag(const std::string& name, bool& into, const std::string& help);
    // --version prints `text` and one newline.
    void version(const std::string& text);

    // Reads the arguments into the bound variables. Nothing: go on. A number: end the program
    // with it, 0 after --help or --version (their text went to `out`), 2 after an error
    // (reported on `err`).
    std::optional<int> parse(int argc, const char* const argv[], std::ostream& out = std::cout,
                             std::ostream& err = std::cerr);
    std::optional<int> parse(int argc, char* argv[], std::ostream& out = std::cout,
                             std::ostream& err = std::cerr) {
        return parse(argc, const_cast<const char* const*>(argv), out, err);
    }

    // The usage text that --help prints.
    std::string usage() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::cli
