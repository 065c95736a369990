/*
 * Passes a signal to the event loop through a pipe: the handler writes one byte, and a notifier on
 * the read end reads it and emits requested(). install() has to make the pipe before arm() can
 * watch it.
 */
#include "ui/main/termination_watch.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv::ui {

namespace {
// A signal handler may only write to a pipe; the event loop reads the other end.
int pipeFds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(pipeFds[1], &byte, 1);
}
} // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {}
TerminationWatch::~TerminationWatch() = default;

void TerminationWatch::install() {
    // Without a pipe no handler is set, so both signals keep their current action.
    if (pipeFds[0] >= 0 || ::pipe(pipeFds) != 0) return;
    for (int fd : pipeFds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void TerminationWatch::arm() {
    if (pipeFds[0] < 0 || notifier_) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Bytes still in the pipe activate the notifier again.
        if (::read(pipeFds[0], &byte, 1) == 1) emit requested();
    });
}

} // namespace qv::ui
