/*
 * Turns declared options into a CLI11 parser whose callbacks check each value and store it in the
 * caller's variable. Options are declared first, then parse() runs once over the arguments and
 * turns every outcome into nothing, 0 or 2. A callback rejects a value by throwing
 * CLI::ValidationError, which parse() catches with the library's own errors and reports in the
 * program's one style. The callbacks hold references, so the bound variables must still exist when
 * parse() is called.
 */
#include "shell/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "program/datetime.hpp"

namespace vantor::cli {

struct CommandLine::Impl {
    // In the initializers `program` is the parameter, not the member. `app` is declared first and
    // so copies the name before the member moves it away; with the two members swapped, the
    // library would be given a moved-from string.
    Impl(std::string program, std::string description, OnError onError)
        : app(std::move(description), program), program(std::move(program)), onError(onError) {
        // The library writes to the standard streams by default (and so may a caller).
        useStandardStreams();
        app.set_help_flag("-h,--help", "Print this help and exit");
    }

    CLI::App app;
    std::string program;
    OnError onError;
    // Checked after the parse, so that an unknown option is reported before a missing one.
    std::vector<const CLI::Option*> required;
};

namespace {

// One line, whatever the library's message holds.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// CLI11 reads "--flag=VALUE" as a count or a yes/no; here a flag takes no value at all, so
// "--version=3" is an error, as "--help=" is. Empty when no flag has one.
std::string flagGivenAValue(CLI::App& app, int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After a bare "--" nothing is an option any more.
        if (arg == "--") break;
        const std::size_t equals = arg.find('=');
        if (arg.substr(0, 2) != "--" || equals == std::string_view::npos) continue;
        const std::string name(arg.substr(0, equals));
        const CLI::Option* option = app.get_option_no_throw(name);
        // A null option is an unknown name, left for the library to report.
        if (option != nullptr && option->get_expected_max() == 0) {
            return name + " takes no value: " + std::string(arg);
        }
    }
    return "";
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string description, OnError onError)
    : impl_(std::make_unique<Impl>(std::move(program), std::move(description), onError)) {}

// Defined here, where Impl is complete: the unique_ptr in the header can't delete a type that is
// only declared.
CommandLine::~CommandLine() = default;

void CommandLine::path(const std::string& name, const std::string& valueName,
                       std::filesystem::path& into, const std::string& help, Need need) {
    // `name` is captured by copy because the caller's string may be a temporary that is gone by
    // the time parse() runs; `into` is captured by reference because it is where the result goes.
    CLI::Option* option = impl_->app.add_option_function<std::string>(
        name,
        [name, &into](const std::string& value) {
            if (value.empty()) throw CLI::ValidationError(name, "the value is empty");
            into = value;
        },
        help);
    option->type_name(valueName);
    if (need == Need::Required) {
        // Since the library doesn't know the option is required, the usage says so only through
        // this text.
        option->description(help + " (required)");
        impl_->required.push_back(option);
    }
}

void CommandLine::text(const std::string& name, const std::string& valueName, std::string& into,
                       const std::string& help) {
    CLI::Option* option = impl_->app.add_option_function<std::string>(
        name,
        [name, &into](const std::string& value) {
            if (value.empty()) throw CLI::ValidationError(name, "the value is empty");
            into = value;
        },
        help);
    option->type_name(valueName);
}

void CommandLine::dateTime(const std::string& name, std::optional<double>& into,
                           const std::string& help) {
    impl_->app
        .add_option_function<std::string>(
            name,
            [name, &into](const std::string& value) {
                // A text that isn't a real date leaves `into` empty, and the throw then ends the
                // parse with status 2.
                into = program::dateTimeFromIso(value);
                if (!into) {
                    throw CLI::ValidationError(
                        name, value + " is not a real date and time YYYY-MM-DDTHH:MM:SS");
                }
            },
            help)
        ->type_name("YYYY-MM-DDTHH:MM:SS");
}

void CommandLine::number(const std::string& name, std::optional<std::uint64_t>& into,
                         const std::string& help) {
    impl_->app
        .add_option_function<std::string>(
            name,
            [name, &into](const std::string& value) {
                // CLI11's own conversion would take "-1", " 7" and "0x10": from_chars takes
                // decimal digits alone.
                std::uint64_t n = 0;
                const char* end = value.data() + value.size();
                // Reading stops at the first character that isn't a digit: "12a" gives 12 with
                // `ptr` at the "a", short of `end`, so it is refused. 18446744073709551616, one
                // past the largest value, sets `ec` instead.
                const auto [ptr, ec] = std::from_chars(value.data(), end, n);
                if (value.empty() || ec != std::errc{} || ptr != end) {
                    throw CLI::ValidationError(
                        name, value + " is not a whole number from 0 to 18446744073709551615");
                }
                // Reached only by a number that passed, so a refused value leaves `into` as it
                // was.
                into = n;
            },
            help)
        ->type_name("N");
}

void CommandLine::onOff(const std::string& name, std::optional<bool>& into,
                        const std::string& help) {
    impl_->app
        .add_option_function<std::string>(
            name,
            [name, &into](const std::string& value) {
                if (value != "on" && value != "off") {
                    throw CLI::ValidationError(name, value + " is neither on nor off");
                }
                into = value == "on";
            },
            help)
        ->type_name("on|off");
}

// The callback can only set true; without the flag, `into` keeps the value the caller gave it.
void CommandLine::flag(const std::string& name, bool& into, const std::string& help) {
    impl_->app.add_flag_callback(
        name, [&into] { into = true; }, help);
}

void CommandLine::version(const std::string& text) {
    impl_->app.set_version_flag("--version", text, "Print the name and version and exit");
}

// An error found in the raw arguments skips the library's parse, so "--help --version=3" is an
// error and prints no help as its result. The required options are looked at only after a parse
// that threw nothing, which lets --help work without them.
std::optional<int> CommandLine::parse(int argc, const char* const argv[], std::ostream& out,
                                      std::ostream& err) {
    std::string error = flagGivenAValue(impl_->app, argc, argv);
    try {
        if (error.empty()) impl_->app.parse(argc, argv);
        for (const CLI::Option* option : impl_->required) {
            // Keeps the first error: a missing option must not replace the one already found.
            if (!error.empty()) break;
            if (option->count() == 0) {
                error = option->get_name() + " is required";
                break;
            }
        }
    } catch (const CLI::CallForHelp&) {
        out << usage();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        error = e.what();
    }
    if (error.empty()) return std::nullopt;
    err << impl_->program << ": " << oneLine(error);
    if (impl_->onError == OnError::Line) {
        err << " (" << impl_->program << " --help shows the usage)\n";
    } else {
        err << '\n' << usage();
    }
    return 2;
}

std::string CommandLine::usage() const {
    return impl_->app.help();
}

}  // namespace vantor::cli
