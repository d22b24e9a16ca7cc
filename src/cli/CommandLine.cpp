#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

namespace grix::cli {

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

Command Command::subcommand(const std::string &name, const std::string &description) {
    return Command(*app_->add_subcommand(name, description));
}

Arg Command::option(const std::string &name, std::string &value, const std::string &description) {
    return Arg(app_->add_option(name, value, description));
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

void Command::callback(std::function<void()> run) { app_->callback(std::move(run)); }

CommandLine::CommandLine(const std::string &description, const std::string &version)
    : CommandLine(std::make_unique<CLI::App>(description), version) {}

CommandLine::CommandLine(std::unique_ptr<CLI::App> app, const std::string &version)
    : Command(*app), owned_(std::move(app)) {
    owned_->set_version_flag("--version", version);
}

CommandLine::~CommandLine() = default;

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
        return rc == 0 ? 0 : 2;
    }
    return std::nullopt;
}

} // namespace grix::cli
