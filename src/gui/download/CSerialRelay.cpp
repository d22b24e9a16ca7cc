#include "gui/download/CSerialRelay.h"

#include <QMetaObject>
#include <QObject>

namespace grix::gui {

std::shared_ptr<CSerialRelay> CSerialRelay::create(QObject *target, std::function<void(std::uint8_t)> onByte,
                                                   std::function<void(const std::string &)> onError) {
    return std::make_shared<CSerialRelay>(target, std::move(onByte), std::move(onError));
}

CSerialRelay::CSerialRelay(QObject *target, std::function<void(std::uint8_t)> onByte,
                           std::function<void(const std::string &)> onError)
    : target_(target), onByte_(std::move(onByte)), onError_(std::move(onError)) {}

SerialOwner CSerialRelay::owner() {
    SerialOwner owner;
    auto self = shared_from_this();
    owner.onByte = [self](std::uint8_t byte, int) { self->deliverByte(byte); };
    owner.onError = [self](const std::string &text) { self->deliverError(text); };
    return owner;
}

void CSerialRelay::close() {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    cv_.notify_all();
}

bool CSerialRelay::closed() const {
    std::lock_guard<std::mutex> lock(m_);
    return closed_;
}

void CSerialRelay::deliverByte(std::uint8_t byte) {
    std::unique_lock<std::mutex> lock(m_);
    if (closed_)
        return;
    pending_ = true;
    // Posting under the lock: once closed, the target is never touched again.
    QMetaObject::invokeMethod(
        target_, [self = shared_from_this(), byte] { self->handleByte(byte); }, Qt::QueuedConnection);
    cv_.wait(lock, [this] { return !pending_ || closed_; });
}

void CSerialRelay::handleByte(std::uint8_t byte) {
    if (closed())
        return;
    // The handler may close the relay (the download ended on this byte).
    onByte_(byte);
    std::lock_guard<std::mutex> lock(m_);
    pending_ = false;
    cv_.notify_all();
}

void CSerialRelay::deliverError(const std::string &text) {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_)
        return;
    // Reports do not hold the worker up; one posted before the close is still
    // shown (the target drops it if it is gone by then).
    QMetaObject::invokeMethod(
        target_, [self = shared_from_this(), text] { self->onError_(text); }, Qt::QueuedConnection);
}

} // namespace grix::gui
