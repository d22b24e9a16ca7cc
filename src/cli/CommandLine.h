#pragma once
// The command line of grix-cli and grix-panelsim: sub-commands, options and
// flags bound to variables, and the parse. The parser itself is compiled in
// CommandLine.cpp only; the files that declare commands include this header.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace grix::cli {

// One option or flag of a command, to set its rules on.
class Arg {
public:
    explicit Arg(CLI::Option *option) : option_(option) {}

    Arg &required();
    // An integer value must lie in [min, max].
    Arg &range(int min, int max);
    // Given, it must not be empty ("--port ''" is refused, not taken as absent).
    Arg &nonEmpty();
    // Accepted but not listed in the help.
    Arg &hidden();
    Arg &needs(const Arg &other);
    Arg &excludes(const Arg &other);

private:
    CLI::Option *option_;
};

// A program or one of its sub-commands. Names are as the parser takes them:
// "-o,--output" for an option, a bare word for a positional argument.
class Command {
public:
    explicit Command(CLI::App &app) : app_(&app) {}

    Command subcommand(const std::string &name, const std::string &description);

    Arg option(const std::string &name, std::string &value, const std::string &description = {});
    Arg option(const std::string &name, int &value, const std::string &description = {});
    Arg option(const std::string &name, std::uint32_t &value, const std::string &description = {});
    // Repeatable: each use adds a value.
    Arg option(const std::string &name, std::vector<std::string> &value, const std::string &description = {});
    Arg flag(const std::string &name, bool &value, const std::string &description);

    // Runs when the command was given and its whole line parsed.
    void callback(std::function<void()> run);

protected:
    CLI::App *app_;
};

// The program's own command line, with --help and --version.
class CommandLine : public Command {
public:
    CommandLine(const std::string &description, const std::string &version);
    ~CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // At most one sub-command on a line.
    void allowOneSubcommand();
    // Runs after the whole line is parsed, before the callbacks of the commands.
    void whenParsed(std::function<void()> run);
    bool subcommandGiven() const;
    std::string help() const;

    // Parses the line and runs the callbacks. Returns the exit code when the
    // program is done: 0 after --help or --version (printed), 2 on a usage
    // error (printed on standard error); nothing when it goes on.
    std::optional<int> parse(int argc, char **argv);

private:
    CommandLine(std::unique_ptr<CLI::App> app, const std::string &version);
    std::unique_ptr<CLI::App> owned_;
};

} // namespace grix::cli
