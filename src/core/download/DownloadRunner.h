#pragma once
// Runs one download on the calling thread, without a window: the serial
// link's worker hands each received byte over and waits until this thread has
// processed it, and a 150 ms timer drives the protocol, exactly as the
// download window does with its message loop. For the command line and tests.
#include "core/download/DownloadProtocol.h"

#include <chrono>
#include <functional>
#include <span>
#include <string>

namespace grix {

struct DownloadRun {
    std::string devicePath;
    int portNumber = 0;
    DownloadOptions options;
    std::chrono::milliseconds tick{150};
    // The log (GBK) after every change; the progress position 0...1000; the
    // serial link's error reports. All are called on the calling thread.
    std::function<void(const std::string &log)> onLog;
    std::function<void(int position)> onProgress;
    std::function<void(const std::string &report)> onError;
};

struct DownloadOutcome {
    bool succeeded = false;
    std::string log; // GBK
    int progress = 0;
};

// Sends `length` bytes of `image` (pages past the buffer go out as 0xFF).
DownloadOutcome runDownload(std::span<const std::uint8_t> image, std::size_t length, const DownloadRun &run);

} // namespace grix
