#pragma once
// The simulator's wire in a thread of its own: the window hands reads and
// writes on and goes on; what the wire answers comes back on the window's
// thread, queued. A write waiting for the wire goes out before the next
// request of a read in progress, so a click reaches the wire within one
// answer time whatever the poll is doing.
#include "core/link/DeferredLink.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace grix::gui {

class CLinkThread : public QObject {
    Q_OBJECT
public:
    // Takes the link over: from now on only the thread uses it.
    explicit CLinkThread(std::shared_ptr<CControllerLink> link, QObject *parent = nullptr);
    // Waits for the request on the wire to end; writes still queued are dropped.
    ~CLinkThread() override;

    // The panel's side of the link; its reads and writes go through the thread.
    std::shared_ptr<CDeferredLink> panelLink() const { return panelLink_; }
    // Asks for a read; `onRead` gets it. False while the last one is still on its way.
    bool read(std::vector<LinkUnit> units);
    bool reading() const { return reading_; }
    std::function<void(WireRead)> onRead;
    // A write handed on by the panel's link came back (fault or none, notices).
    std::function<void(LinkFault, std::vector<std::string>)> onWrite;

private:
    struct Write {
        LinkUnit first;
        std::vector<std::uint16_t> values;
    };
    void run();
    // Sends the writes queued now; the lock is held on entry and on return.
    void writeQueued(std::unique_lock<std::mutex> &lock);
    WireRead readWire(std::vector<LinkUnit> units, long mark);

    std::shared_ptr<CControllerLink> link_;
    std::shared_ptr<CDeferredLink> panelLink_;
    bool reading_ = false; // the window's thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable readNowDone_;
    std::deque<Write> writes_;
    std::optional<WireRead> readAsked_; // units and mark
    std::optional<WireRead> readNowAsked_;
    std::optional<WireRead> readNowAnswer_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace grix::gui
