#include "gui/recovery/CRecoveryKeeper.h"

#include "core/model/ProjectFile.h"
#include "gui/CGRIXDoc.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace grix::gui {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signo) {
    // Only what is safe in a handler: one write to the pipe.
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void setQuitHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

CRecoveryKeeper::CRecoveryKeeper(CGRIXDoc &doc, const std::string &folder, QObject *parent)
    : QObject(parent), doc_(doc), file_(folder) {
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] {
        unwritten_.invalidate();
        if (needsCopy())
            post(snapshot());
    });
    connect(&doc_, &CGRIXDoc::flagsChanged, this, &CRecoveryKeeper::documentChanged);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, &CRecoveryKeeper::commitData);
    worker_ = std::thread([this] { work(); });
}

CRecoveryKeeper::~CRecoveryKeeper() {
    {
        std::lock_guard lock(queue_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    worker_.join();
    if (signals_) {
        setQuitHandler(SIG_DFL);
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    if (!keep_)
        file_.remove();
}

bool CRecoveryKeeper::needsCopy() const { return doc_.modified && doc_.projectOpen; }

void CRecoveryKeeper::documentChanged() {
    if (needsCopy()) {
        // Again from the last edit, but a run of edits without a pause does
        // not put the copy off for longer than kLongestDelayMs.
        if (!unwritten_.isValid())
            unwritten_.start();
        const qint64 left = kLongestDelayMs - unwritten_.elapsed();
        delay_.start(static_cast<int>(std::clamp<qint64>(left, 0, kDelayMs)));
        return;
    }
    delay_.stop();
    unwritten_.invalidate();
    if (written_) {
        written_ = false;
        Job gone;
        gone.remove = true;
        post(std::move(gone));
    }
}

CRecoveryKeeper::Job CRecoveryKeeper::snapshot() {
    // The current picture's organs go into the copy as a save puts them into
    // the file; the editor's own project stays as it is.
    CProject copy = doc_.project();
    copy.commitPicture();
    Job job;
    job.bytes = formatProject(copy);
    job.projectPath = doc_.projectPath;
    job.pictures = copy.pictureCount;
    return job;
}

void CRecoveryKeeper::post(Job job) {
    written_ = written_ || !job.remove;
    {
        std::lock_guard lock(queue_);
        pending_ = std::move(job); // a newer state makes an older one pointless
    }
    wake_.notify_one();
}

void CRecoveryKeeper::perform(const Job &job) {
    std::lock_guard lock(writing_);
    if (job.remove)
        file_.remove();
    else
        (void)file_.write(job.bytes, job.projectPath, job.pictures); // the next edit tries again
}

void CRecoveryKeeper::work() {
    for (;;) {
        std::unique_lock lock(queue_);
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_)
            return;
        Job job = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        perform(job);
    }
}

void CRecoveryKeeper::writeNow() {
    delay_.stop();
    unwritten_.invalidate();
    {
        std::lock_guard lock(queue_);
        pending_.reset();
    }
    if (needsCopy()) {
        written_ = true;
        perform(snapshot());
    }
}

void CRecoveryKeeper::catchQuitSignals() {
    if (signals_ || signalPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    signals_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signals_, &QSocketNotifier::activated, this, &CRecoveryKeeper::quitBySignal);
    setQuitHandler(onQuitSignal);
}

void CRecoveryKeeper::quitBySignal() {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    // A value still being typed belongs to the copy too.
    doc_.commitEdits();
    writeNow();
    keep_ = needsCopy();
    // No close prompt: nobody is there to answer it.
    QCoreApplication::exit(0);
}

void CRecoveryKeeper::commitData(QSessionManager &manager) {
    // The session ends: the person is asked as on 退出, when the manager lets
    // us; otherwise the copy is kept for the next start.
    if (manager.allowsInteraction()) {
        const bool goOn = doc_.queryClose();
        manager.release();
        if (!goOn)
            manager.cancel();
        return;
    }
    writeNow();
    keep_ = needsCopy();
}

} // namespace grix::gui
