#pragma once
// A child process with its standard output and error captured.
#include <chrono>
#include <string>
#include <vector>

namespace grix::test {

class Process {
public:
    explicit Process(const std::vector<std::string> &argv);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool started() const { return pid_ > 0; }
    // The first line of standard output (without the newline), waiting up to `limit`.
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the exit, collecting the output; -1 when it did not end within
    // `limit` (the process is then killed).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(90));
    void terminate();
    const std::string &out() const { return out_; }
    const std::string &err() const { return err_; }

private:
    void pump(int timeoutMs);
    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string out_;
    std::string err_;
    std::size_t lineRead_ = 0;
};

// Runs a command to its end.
struct Finished {
    int code;
    std::string out;
    std::string err;
};
Finished runToEnd(const std::vector<std::string> &argv);

} // namespace grix::test
