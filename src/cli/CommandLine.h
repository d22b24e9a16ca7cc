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

// The files a command reads and writes: before the command runs, an output
// that is the same file as one of its inputs (also through a link) stops it
// with exit code 2, before anything is written.
struct CommandFiles {
    std::vector<const std::string *> inputs;
    std::vector<const std::string *> outputs;
    // Files named elsewhere (the libraries of the program directory, a
    // listing written to a fixed place), asked for when the command runs.
    std::vector<std::function<std::vector<std::string>()>> moreInputs;
    std::vector<std::function<std::vector<std::string>()>> moreOutputs;
    // The program's own, shared by every command.
    std::shared_ptr<CommandFiles> common;
};

// One option or flag of a command, to set its rules on.
class Arg {
public:
    explicit Arg(CLI::Option *option, CommandFiles *files = nullptr, const std::string *path = nullptr)
        : option_(option), files_(files), path_(path) {}

    Arg &required();
    // An integer value must lie in [min, max].
    Arg &range(int min, int max);
    // Given, it must not be empty ("--port ''" is refused, not taken as absent).
    Arg &nonEmpty();
    // Accepted but not listed in the help.
    Arg &hidden();
    Arg &needs(const Arg &other);
    Arg &excludes(const Arg &other);
    // The value names a file the command reads / writes.
    Arg &reads();
    Arg &writes();

private:
    CLI::Option *option_;
    CommandFiles *files_;
    const std::string *path_;
};

// A program or one of its sub-commands. Names are as the parser takes them:
// "-o,--output" for an option, a bare word for a positional argument.
class Command {
public:
    explicit Command(CLI::App &app, std::shared_ptr<CommandFiles> files = std::make_shared<CommandFiles>())
        : app_(&app), files_(std::move(files)) {}

    Command subcommand(const std::string &name, const std::string &description);

    Arg option(const std::string &name, std::string &value, const std::string &description = {});
    Arg option(const std::string &name, int &value, const std::string &description = {});
    Arg option(const std::string &name, std::uint32_t &value, const std::string &description = {});
    // Repeatable: each use adds a value.
    Arg option(const std::string &name, std::vector<std::string> &value, const std::string &description = {});
    Arg flag(const std::string &name, bool &value, const std::string &description);

    // Files the command reads or writes that no option names; for the program
    // itself, files every command reads.
    void readsAlso(std::function<std::vector<std::string>()> paths);
    void writesAlso(std::function<std::vector<std::string>()> paths);

    // Runs when the command was given and its whole line parsed, unless an
    // output is one of the inputs.
    void callback(std::function<void()> run);

protected:
    CLI::App *app_;
    std::shared_ptr<CommandFiles> files_;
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
