/*
 * Runs one controller link on a worker thread so the window and the panel never wait on the wire.
 * Writes from the deferred link queue in writes_, polls are asked through read, and an immediate
 * read from the panel blocks its caller until the worker answers; all share mutex_, and the worker
 * sleeps on wake_ until one arrives. Results go back to this object's thread through queued
 * invokeMethod calls to onWrite and onRead. The link also drains queued writes between its own
 * requests through betweenRequests.
 */
#include "gui/simulator/LinkThread.h"

#include <QMetaObject>
#include <QPointer>

namespace grix::gui {

CLinkThread::CLinkThread(std::shared_ptr<CControllerLink> link, QObject *parent)
    : QObject(parent), link_(std::move(link)) {
    // The capability check captures its own copy of the link, not this.
    std::shared_ptr<CControllerLink> accepts = link_;
    panelLink_ = std::make_shared<CDeferredLink>(
        link_->describe(),
        // The link's settings only, the same from any thread.
        [accepts](int encoding, bool isByte, int unitBytes) { return accepts->accepts(encoding, isByte, unitBytes); },
        [this](LinkUnit first, std::vector<std::uint16_t> values) {
            std::lock_guard lock(mutex_);
            writes_.push_back({first, std::move(values)});
            wake_.notify_all();
        },
        // A read the panel needs at once (a ration's source): the window waits.
        [this](std::vector<LinkUnit> units) {
            std::unique_lock lock(mutex_);
            // The read's mark is the deferred link's writes() at the time it is asked.
            readNowAsked_ = WireRead{panelLink_->writes(), std::move(units), {}, {}, {}};
            readNowAnswer_.reset();
            wake_.notify_all();
            // The caller waits until the worker answers or the destructor sets stop_, in which
            // case it gets an empty WireRead.
            readNowDone_.wait(lock, [this] { return readNowAnswer_.has_value() || stop_; });
            WireRead answer = readNowAnswer_ ? std::move(*readNowAnswer_) : WireRead{};
            readNowAnswer_.reset();
            return answer;
        });
    // Called by the link between its requests on the worker thread, so a write queued during a
    // long read goes out before the read's next request.
    link_->betweenRequests = [this] {
        std::unique_lock lock(mutex_);
        writeQueued(lock);
    };
    // The thread starts last, once every callback it may reach is set.
    thread_ = std::thread([this] { run(); });
}

CLinkThread::~CLinkThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Queued writes are dropped; both condition variables are woken so the worker and any
        // waiting immediate read return.
        writes_.clear();
        wake_.notify_all();
        readNowDone_.notify_all();
    }
    thread_.join();
    // The callback captures this, so it is cleared once the thread is gone.
    link_->betweenRequests = nullptr;
}

bool CLinkThread::read(std::vector<LinkUnit> units) {
    // reading_ is only touched on the window's thread and reset when the answer is delivered, so
    // at most one poll is in flight.
    if (reading_)
        return false;
    reading_ = true;
    std::lock_guard lock(mutex_);
    readAsked_ = WireRead{panelLink_->writes(), std::move(units), {}, {}, {}};
    wake_.notify_all();
    return true;
}

void CLinkThread::writeQueued(std::unique_lock<std::mutex> &lock) {
    while (!writes_.empty() && !stop_) {
        Write w = std::move(writes_.front());
        writes_.pop_front();
        // The lock is released during the write so others can queue meanwhile; a failed write with
        // no fault from the link is reported as Disconnected.
        lock.unlock();
        Status st = link_->write(w.first, w.values);
        LinkFault fault = st ? LinkFault{} : link_->fault();
        if (!st && !fault)
            fault = {LinkFaultKind::Disconnected, 0, {}, st.message()};
        std::vector<std::string> notices = link_->takeNotices();
        QMetaObject::invokeMethod(
            this,
            [this, fault = std::move(fault), notices = std::move(notices)]() mutable {
                if (onWrite)
                    onWrite(std::move(fault), std::move(notices));
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}

WireRead CLinkThread::readWire(std::vector<LinkUnit> units, long mark) {
    WireRead out{mark, std::move(units), {}, {}, {}};
    if (Status st = link_->read(out.units, out.values); !st) {
        out.fault = link_->fault();
        if (!out.fault)
            out.fault = {LinkFaultKind::Disconnected, 0, {}, st.message()};
        // On failure the values are dropped so a partial read is never delivered.
        out.values.clear();
    }
    out.notices = link_->takeNotices();
    return out;
}

void CLinkThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !writes_.empty() || readAsked_ || readNowAsked_; });
        if (stop_)
            return;
        // Writes first: they were handed on before the reads now waiting.
        writeQueued(lock);
        if (stop_)
            return;
        // An immediate read goes before a poll because its caller is blocked; continue returns to
        // the wait, which the pending poll then passes at once.
        if (readNowAsked_) {
            WireRead asked = std::move(*readNowAsked_);
            readNowAsked_.reset();
            lock.unlock();
            WireRead answer = readWire(std::move(asked.units), asked.mark);
            lock.lock();
            readNowAnswer_ = std::move(answer);
            readNowDone_.notify_all();
            continue;
        }
        if (readAsked_) {
            WireRead asked = std::move(*readAsked_);
            readAsked_.reset();
            lock.unlock();
            WireRead answer = readWire(std::move(asked.units), asked.mark);
            QMetaObject::invokeMethod(
                this,
                [this, answer = std::move(answer)]() mutable {
                    reading_ = false;
                    if (onRead)
                        onRead(std::move(answer));
                },
                Qt::QueuedConnection);
            lock.lock();
        }
    }
}

} // namespace grix::gui
