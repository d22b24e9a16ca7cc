/*
 * Wraps a CLI11 app so that each command binds its options and flags to variables and records
 * which string options name files it reads or writes. An Arg pairs one CLI11 option with its
 * command's CommandFiles. reads() and writes() store the address of the bound string, so its value
 * is looked up only when the command runs, after the parse. Command::callback puts the
 * output-over-input check in front of the command's own callback. A clash is thrown as Refused
 * from inside CLI::App::parse, and CommandLine::parse turns it into exit code 2. Each subcommand
 * gets its own CommandFiles whose `common` points at its parent's, so files the program as a whole
 * reads are checked against every subcommand's outputs.
 */
#include "cli/CommandLine.h"

#include "core/io/Files.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <stdexcept>

namespace grix::cli {

namespace {

// Thrown by a command's callback to stop the program with exit code 2 after
// the message is printed.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Dereferences each stored pointer at call time, so the values are those the parser has just set.
// It then appends the lists returned by each callback, in order; duplicates are kept.
std::vector<std::string> collect(const std::vector<const std::string *> &named,
                                 const std::vector<std::function<std::vector<std::string>()>> &more) {
    std::vector<std::string> paths;
    for (const std::string *p : named)
        paths.push_back(*p);
    for (const auto &ask : more)
        for (std::string &p : ask())
            paths.push_back(std::move(p));
    return paths;
}

void refuseOutputOverInput(const CommandFiles &files) {
    std::vector<std::string> outputs = collect(files.outputs, files.moreOutputs);
    // With no outputs nothing can clash, so the input callbacks are not even called.
    if (outputs.empty())
        return;
    std::vector<std::string> inputs = collect(files.inputs, files.moreInputs);
    // `common` is set only on subcommands and is followed one level up only: the parent's own
    // inputs and moreInputs are checked, not those of the parent's `common`. For example,
    // compile's project file is checked together with the program-directory libraries.
    if (files.common) {
        std::vector<std::string> common = collect(files.common->inputs, files.common->moreInputs);
        inputs.insert(inputs.end(), common.begin(), common.end());
    }
    // The throw happens before `run` is called, so nothing the command would write gets written.
    if (auto clash = outputOverInput(inputs, outputs))
        throw Refused(fileClashMessage(*clash));
}

} // namespace

Arg &Arg::required() {
    option_->required();
    return *this;
}

Arg &Arg::range(int min, int max) {
    option_->check(CLI::Range(min, max));
    return *this;
}

Arg &Arg::nonEmpty() {
    option_->check(CLI::Validator(
        [](std::string &value) { return value.empty() ? std::string("an empty value names nothing") : std::string(); },
        "", "NONEMPTY"));
    return *this;
}

Arg &Arg::hidden() {
    // CLI11 leaves options in the empty group out of the help, but still parses them.
    option_->group("");
    return *this;
}

Arg &Arg::needs(const Arg &other) {
    option_->needs(other.option_);
    return *this;
}

Arg &Arg::excludes(const Arg &other) {
    option_->excludes(other.option_);
    return *this;
}

// Only the std::string overload of option() sets path_, so on int, uint32, vector and flag Args
// this call and writes() do nothing.
Arg &Arg::reads() {
    if (path_)
        files_->inputs.push_back(path_);
    return *this;
}

Arg &Arg::writes() {
    if (path_)
        files_->outputs.push_back(path_);
    return *this;
}

Command Command::subcommand(const std::string &name, const std::string &description) {
    auto files = std::make_shared<CommandFiles>();
    // The parent's files become this subcommand's `common`; see refuseOutputOverInput.
    files->common = files_;
    return Command(*app_->add_subcommand(name, description), std::move(files));
}

Arg Command::option(const std::string &name, std::string &value, const std::string &description) {
    // Only the address of `value` is stored, so the variable must stay alive until the callbacks
    // have run.
    return Arg(app_->add_option(name, value, description), files_.get(), &value);
}

Arg Command::option(const std::string &name, int &value, const std::string &description) {
    return Arg(app_->add_option(name, value, description));
}

Arg Command::option(const std::string &name, std::uint32_t &value, const std::string &description) {
    return Arg(app_->add_option(name, value, description));
}

Arg Command::option(const std::string &name, std::vector<std::string> &value, const std::string &description) {
    return Arg(app_->add_option(name, value, description));
}

Arg Command::flag(const std::string &name, bool &value, const std::string &description) {
    return Arg(app_->add_flag(name, value, description));
}

void Command::readsAlso(std::function<std::vector<std::string>()> paths) {
    files_->moreInputs.push_back(std::move(paths));
}

void Command::writesAlso(std::function<std::vector<std::string>()> paths) {
    files_->moreOutputs.push_back(std::move(paths));
}

void Command::callback(std::function<void()> run) {
    // The shared_ptr is captured by copy, so the CommandFiles lives as long as the CLI11 callback
    // does, even after this Command value is gone.
    app_->callback([files = files_, run = std::move(run)] {
        refuseOutputOverInput(*files);
        run();
    });
}

CommandLine::CommandLine(const std::string &description, const std::string &version)
    : CommandLine(std::make_unique<CLI::App>(description), version) {}

CommandLine::CommandLine(std::unique_ptr<CLI::App> app, const std::string &version)
    : Command(*app), owned_(std::move(app)) {
    owned_->set_version_flag("--version", version);
}

CommandLine::~CommandLine() = default;

// Zero or one subcommand; none is accepted too.
void CommandLine::allowOneSubcommand() { owned_->require_subcommand(0, 1); }

void CommandLine::whenParsed(std::function<void()> run) { owned_->parse_complete_callback(std::move(run)); }

bool CommandLine::subcommandGiven() const { return !owned_->get_subcommands().empty(); }

std::string CommandLine::help() const { return owned_->help(); }

std::optional<int> CommandLine::parse(int argc, char **argv) {
    try {
        owned_->parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // Usage errors exit with 2, like every other usage error of the tools.
        int rc = owned_->exit(e);
        // CLI::App::exit prints the help, the version or the error and returns its code. A nonzero
        // code becomes 2, and --help or --version stays 0.
        return rc == 0 ? 0 : 2;
    } catch (const Refused &e) {
        // Command callbacks run inside CLI::App::parse, so a Refused from refuseOutputOverInput
        // surfaces here.
        std::cerr << e.what() << "\n";
        return 2;
    }
    // No value means the parse succeeded and the chosen callbacks have already run.
    return std::nullopt;
}

} // namespace grix::cli
