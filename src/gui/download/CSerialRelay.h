#pragma once
// Carries the serial link's worker-thread notifications to a window's thread.
// A received byte is handed over and the worker waits until the window has
// handled it, so bytes are processed one at a time and in order. Closing the
// relay releases a waiting worker and drops everything still on its way, so
// the port can be stopped and joined without a dead-lock.
#include "core/download/SerialPort.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace grix::gui {

class CSerialRelay : public std::enable_shared_from_this<CSerialRelay> {
public:
    // `target` is the object on whose thread the handlers run.
    static std::shared_ptr<CSerialRelay> create(QObject *target, std::function<void(std::uint8_t)> onByte,
                                                std::function<void(const std::string &)> onError);

    // The owner to give CSerialPort::openPort; it keeps the relay alive.
    SerialOwner owner();
    // No more deliveries; a worker waiting on a hand-over returns at once.
    void close();
    bool closed() const;

    CSerialRelay(QObject *target, std::function<void(std::uint8_t)> onByte,
                 std::function<void(const std::string &)> onError);

private:
    void deliverByte(std::uint8_t byte); // worker thread
    void handleByte(std::uint8_t byte);  // target's thread
    void deliverError(const std::string &text);

    QObject *target_; // only used while open; the owner closes the relay first
    std::function<void(std::uint8_t)> onByte_;
    std::function<void(const std::string &)> onError_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool pending_ = false;
    bool closed_ = false;
};

} // namespace grix::gui
