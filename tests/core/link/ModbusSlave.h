#pragma once
// A Modbus slave for tests: libmodbus's own server, on 127.0.0.1 (a free TCP
// port) or on a pseudo-terminal pair for RTU, in a thread of its own. Faults
// are made to order: a slave that does not answer, one that answers with an
// exception, an RTU line that spoils the CRC of every answer, and single
// faults of the line (a late, cut, doubled or foreign answer, noise).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

namespace grix::test {

class CModbusSlave {
public:
    enum class Mode { Answer, Silent, Exception };
    struct Query {
        int function = 0;
        int first = 0; // 1-based number
        int count = 0;
    };

    // A slave of station 1 holding numbers 1 to 10000 of every area. An RTU
    // line of `baud` > 0 takes the wire time of each character and a silence
    // of 3.5 characters before each frame.
    static std::unique_ptr<CModbusSlave> tcp();
    static std::unique_ptr<CModbusSlave> rtu(int baud = 0);
    ~CModbusSlave();

    // The link address the master opens (no station: the project's is 1).
    std::string url() const { return url_; }

    void setHolding(int number, std::uint16_t v);
    std::uint16_t holding(int number) const;
    void setInput(int number, std::uint16_t v);
    void setCoil(int number, bool on);
    bool coil(int number) const;
    void setDiscrete(int number, bool on);

    void setMode(Mode mode) { mode_ = mode; }
    // Takes `mode` after answering `n` more queries.
    void setModeAfter(int n, Mode mode) {
        later_ = mode;
        answersLeft_ = n;
    }
    void spoilCrc(bool on) { spoil_ = on; }
    // A slow controller: each answer leaves `ms` after its query came.
    void setAnswerDelay(int ms) { delayMs_ = ms; }

    // Faults of the RTU line between the link and the slave, each done once,
    // to the answer after `after` more: held back `lateMs` (past the link's
    // time-out), cut in half, sent twice back to back, or preceded by the
    // same answer from station 2.
    enum class LineFault { None, Late, Cut, Duplicate, OtherStation };
    void injectFault(LineFault fault, int lateMs = 0, int after = 0) {
        lateMs_ = lateMs;
        faultAfter_ = after;
        fault_ = fault;
    }
    // Bytes on the idle RTU line, now, towards the link.
    void lineNoise(const std::vector<std::uint8_t> &bytes);
    std::vector<Query> queries() const;
    void clearQueries();
    // Characters that crossed the RTU line, both ways.
    long lineCharacters() const { return lineChars_; }

private:
    CModbusSlave() = default;
    void serveTcp();
    void serveRtu();
    void bridge(int baud);
    void handle(const std::uint8_t *query, int length);

    _modbus *ctx_ = nullptr;
    _modbus_mapping_t *map_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Query> queries_;
    std::atomic<bool> stop_{false};
    std::atomic<Mode> mode_{Mode::Answer};
    std::atomic<bool> spoil_{false};
    std::atomic<int> delayMs_{0};
    std::atomic<Mode> later_{Mode::Answer};
    std::atomic<int> answersLeft_{-1};
    std::atomic<long> lineChars_{0};
    std::atomic<LineFault> fault_{LineFault::None};
    std::atomic<int> lateMs_{0};
    std::atomic<int> faultAfter_{0};
    std::mutex lineMutex_; // one writer at a time towards the link
    std::string url_;
    int listen_ = -1;
    int ptm_[2] = {-1, -1}; // pty masters: the link's end, the slave's end
    int pts_[2] = {-1, -1}; // held open so that neither end hangs up
    std::thread server_;
    std::thread bridge_;
};

} // namespace grix::test
