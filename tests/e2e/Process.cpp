/*
 * Runs a child through posix_spawn with its standard output and error each sent into a pipe, and
 * gathers both into strings. pump is the only reader: readLine and wait call it in loops, and when
 * a read hits end of file it closes that pipe and marks its descriptor -1. wait reaps the child
 * without blocking, then drains both pipes until they close. The destructor kills and reaps a
 * child that was never reaped. runToEnd joins construction and wait.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace grix::test {

// The pipes are opened with O_CLOEXEC, so the child keeps only the copies duplicated onto 1 and 2,
// because dup2 clears that flag. If pipe creation fails, the object stays unstarted.
Process::Process(const std::vector<std::string> &argv) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path. The child inherits environ, so
    // variables set by the caller, such as FONTCONFIG_FILE, reach it.
    if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends were closed just above so that read returns 0 once the child exits. Without
    // that, wait's final drain would never end.
    outFd_ = out[0];
    errFd_ = err[0];
}

Process::~Process() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0)
        ::close(outFd_);
    if (errFd_ >= 0)
        ::close(errFd_);
}

// poll skips descriptors that are -1, so a pipe already closed drops out. Each call does at most
// one read of 4096 bytes per ready pipe. POLLHUP is included so that end of file is still seen.
void Process::pump(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0)
            (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(n));
        else if (n == 0) {
            ::close(fds[i].fd);
            (i == 0 ? outFd_ : errFd_) = -1;
        }
    }
}

// lineRead_ carries over between calls, so each call returns the next unread line. A timeout, or
// end of file with no newline, gives an empty string, which looks the same as an empty line.
std::string Process::readLine(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_.find('\n', lineRead_) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           outFd_ >= 0)
        pump(50);
    std::size_t end = out_.find('\n', lineRead_);
    if (end == std::string::npos)
        return {};
    std::string line = out_.substr(lineRead_, end - lineRead_);
    lineRead_ = end + 1;
    return line;
}

// A child killed by a signal gets 128 plus the signal number, so SIGKILL (9) gives 137.
int Process::wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited_) {
        // Once both pipes are closed there is nothing to poll, so the loop sleeps 20 ms.
        if (outFd_ >= 0 || errFd_ >= 0)
            pump(20);
        else
            ::usleep(20000);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            exited_ = true;
            return -1;
        }
    }
    // The child may exit while data still sits in the pipes. This drains them to end of file.
    while (outFd_ >= 0 || errFd_ >= 0)
        pump(20);
    return status_;
}

// Only sends SIGTERM. The child is still reaped by wait or by the destructor.
void Process::terminate() {
    if (pid_ > 0 && !exited_)
        ::kill(pid_, SIGTERM);
}

// wait's default limit is 90 s, and the code is -1 if the child had to be killed.
Finished runToEnd(const std::vector<std::string> &argv) {
    Process p(argv);
    int code = p.wait();
    return {code, p.out(), p.err()};
}

} // namespace grix::test
