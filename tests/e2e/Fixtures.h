#pragma once
// What the end-to-end tests share: the programs, a panel on a pseudo-terminal,
// images and a small project.
#include "Home.h"
#include "Process.h"
#include "support/TempDir.h"

#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/text/Gbk.h"

#include <memory>
#include <string>
#include <vector>

namespace grix::test {

inline const std::string kCli = GRIX_CLI;
inline const std::string kPanel = GRIX_PANELSIM;
inline const std::string kDone = "画面数据固化成功!";

// An image as send takes it: length field, checksum and user mark as the
// compiler writes them, made-up bytes after them.
inline std::string image(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    unsigned sum = 0;
    for (std::size_t i = 8; i < length; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    const unsigned field = static_cast<unsigned>(length - 8);
    const char head[8] = {static_cast<char>(field >> 8),
                          static_cast<char>(field & 0xFF),
                          static_cast<char>((sum >> 8) & 0xFF),
                          static_cast<char>(sum & 0xFF),
                          0x12,
                          0x34,
                          0x56,
                          0x78};
    bytes.replace(0, 8, head, 8);
    return bytes;
}

// A panel on a fresh pseudo-terminal.
struct Panel {
    std::unique_ptr<Process> process;
    std::string port;
    explicit Panel(std::vector<std::string> args) {
        args.insert(args.begin(), kPanel);
        process = std::make_unique<Process>(args);
        port = process->readLine();
    }
    int finish() {
        process->terminate();
        return process->wait();
    }
};

inline Finished send(const Home &home, const std::string &imagePath, const std::string &port,
                     std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{kCli, "--home", home.path, "send", imagePath, "--port", port};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return runToEnd(argv);
}

// Log lines as the command prints them, without the leading empty line.
inline std::vector<std::string> lines(const std::string &out) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        result.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// A one-picture project on the first shipped screen model and comm device:
// two static texts.
inline std::unique_ptr<CProject> shippedProject(const Home &home) {
    auto project = std::make_unique<CProject>();
    project->initialise();
    auto screens = readRecordList(home.file("screen.lib"));
    auto devices = readRecordList(home.file("device.lib"));
    if (!screens || !devices || screens->empty() || devices->empty() || !activateScreenModel(*project, (*screens)[0]) ||
        !activateCommDevice(*project, (*devices)[0]))
        return nullptr;
    project->deviceName = parseCommDevice((*devices)[0])->name;
    project->pictureCount = 1;
    auto &slots = project->organs[0];
    slots[0] = makeHeader(1, 1, 2, gbk("主画面"));
    slots[1] = makeOrganRecord(*project, OrganType::StaticInfo, 0, 0);
    setStaticText(slots[1], gbk("温度设定"));
    slots[2] = makeOrganRecord(*project, OrganType::StaticInfo, 0, 20);
    setStaticText(slots[2], gbk("GRIX 2"));
    return project;
}

} // namespace grix::test
