#include "sim/pty_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qv::sim {

PtyServer::PtyServer(SerialLine& line) : line_(line) {}

PtyServer::~PtyServer() {
    closeDevice();
    for (int& fd : wake_)
        if (fd >= 0) ::close(fd), fd = -1;
}

qint64 PtyServer::nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool PtyServer::open(QString* error) {
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        closeDevice();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("grantpt");
    const char* name = ::ptsname(master_);
    if (!name) return fail("ptsname");
    path_ = QString::fromLocal8Bit(name);
    // The server keeps the other end open too, so that clients may come and go without the master
    // seeing a hang-up, and sets it raw: no echo, and CR stays CR.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return fail("open");
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (wake_[0] < 0 && ::pipe(wake_) != 0) return fail("pipe");
    // A program started from this process (a test running the command-line tool) must not keep
    // the device alive: when the scanner vanishes, its end hangs up.
    for (int fd : {master_, slave_, wake_[0], wake_[1]})
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) | O_NONBLOCK);
    return true;
}

int PtyServer::hostBitsPerSecond() const {
    // The client sets the line speed on its end of the pseudo-terminal; a speed termios has no
    // constant for is taken as the scanner's own.
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) return line_.bitsPerSecond();
    static const struct {
        speed_t code;
        int bps;
    } speeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
                  {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t code = ::cfgetispeed(&tio);
    for (const auto& s : speeds)
        if (s.code == code) return s.bps;
    return line_.bitsPerSecond();
}

void PtyServer::closeDevice() {
    if (slave_ >= 0) ::close(slave_), slave_ = -1;
    if (master_ >= 0) ::close(master_), master_ = -1;
}

void PtyServer::stop() {
    stop_ = true;
    if (wake_[1] >= 0) [[maybe_unused]]
        auto n = ::write(wake_[1], "s", 1);
}

void PtyServer::vanish() {
    vanish_ = true;
    stop();
}

void PtyServer::serve(const std::function<bool()>& keepGoing) {
    char buffer[4096];
    while (master_ >= 0) {
        if (vanish_ || line_.vanished()) {
            closeDevice();
            break;
        }
        if (stop_ || (keepGoing && !keepGoing())) break;
        const qint64 now = nowNs();
        if (const int due = line_.arrivedBy(now)) outbox_ += line_.take(due);
        while (!outbox_.isEmpty()) {
            const ssize_t n = ::write(master_, outbox_.constData(), size_t(outbox_.size()));
            if (n <= 0) break;
            outbox_.remove(0, n);
        }
        // Wake when the next reply byte is due, to the microsecond: a millisecond's rounding per
        // reply would be a good part of a short reply's time on the line.
        qint64 timeoutNs = 50'000'000;
        if (!outbox_.isEmpty())
            timeoutNs = 2'000'000;
        else if (line_.pending() > 0)
            timeoutNs = std::clamp<qint64>(line_.arrivalOf(0) - now, 0, 50'000'000);
        const timespec timeout{time_t(timeoutNs / 1'000'000'000), long(timeoutNs % 1'000'000'000)};
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::ppoll(fds, 2, &timeout, nullptr) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            [[maybe_unused]] auto drained = ::read(wake_[0], buffer, sizeof buffer);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) line_.hostWrite(QByteArray(buffer, int(n)), nowNs(), hostBitsPerSecond());
        }
    }
    stop_ = false;
}

bool parseSimulatorModel(const QString& text, int* model, QString* name) {
    const QString t = text.trimmed().toUpper();
    bool isNumber = false;
    const int number = t.toInt(&isNumber);
    if (isNumber) {
        if (!describedScanner(number)) return false;
        *model = number;
        name->clear();
        return true;
    }
    const QString wanted = t == QLatin1String("PRO-2052") ? QStringLiteral("PRO2052") : t;
    for (const ReportedName* r = reportedNamesBegin(); r != reportedNamesEnd(); ++r)
        if (wanted == QLatin1String(r->name)) {
            *model = r->model;
            *name = QString::fromLatin1(r->name);
            return true;
        }
    return false;
}

bool parseFault(const QString& text, Fault* fault) {
    const QStringList parts = text.split(QLatin1Char(':'));
    static const struct {
        const char* name;
        Fault::Kind kind;
    } kinds[] = {{"silent", Fault::Kind::NoReply},     {"garble", Fault::Kind::Garbled},
                 {"truncate", Fault::Kind::Truncated}, {"late", Fault::Kind::Late},
                 {"vanish", Fault::Kind::Vanish},      {"drop", Fault::Kind::DropWrite},
                 {"alter", Fault::Kind::AlterWrite}};
    Fault f;
    bool known = false;
    for (const auto& k : kinds)
        if (parts.value(0) == QLatin1String(k.name)) f.kind = k.kind, known = true;
    if (!known || parts.size() > 4) return false;
    f.match = parts.value(1).toLatin1();
    bool ok = true;
    if (parts.size() > 2) f.skip = parts[2].toInt(&ok);
    if (!ok || f.skip < 0) return false;
    if (parts.size() > 3) f.count = parts[3].toInt(&ok);
    if (!ok) return false;
    *fault = f;
    return true;
}

} // namespace qv::sim
