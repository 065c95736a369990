// Pseudo-terminals for the end-to-end tests: the simulator served from a thread, and bare ports
// that stay silent or talk nonsense.
#pragma once

#include "sim/pty_server.h"

#include <atomic>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace qv::test {

// A simulator on a pseudo-terminal, served by a thread for the life of the object.
class ServedScanner {
  public:
    explicit ServedScanner(int model, const QString& name = {}, int latencyMs = 1)
        : scanner(model, name), line(scanner), server(line) {
        line.setBitsPerSecond(sim::describedScanner(model)->defaultSpeed);
        line.setLatencyMs(latencyMs);
    }
    ~ServedScanner() { stop(); }
    bool start() {
        if (!server.open()) return false;
        thread_ = std::thread([this] { server.serve(); });
        return true;
    }
    // After stop() the simulator's state may be read safely.
    void stop() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    QString device() const { return server.devicePath(); }

    sim::ScannerSimulator scanner;
    sim::SerialLine line;
    sim::PtyServer server;

  private:
    std::thread thread_;
};

// A raw pseudo-terminal pair with nobody answering; optionally a thread floods it with noise.
class BarePty {
  public:
    BarePty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~BarePty() {
        running_ = false;
        if (noise_.joinable()) noise_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return slave_ >= 0; }
    QString device() const { return path_; }
    // Bytes that never form a reply the link could take for data: controls and high bytes only.
    void startNoise() {
        running_ = true;
        noise_ = std::thread([this] {
            unsigned char chunk[64];
            unsigned n = 0;
            while (running_) {
                for (auto& c : chunk) {
                    c = static_cast<unsigned char>((n * 37) % 32 + ((n & 1) ? 0x80 : 0));
                    ++n;
                }
                [[maybe_unused]] auto w = ::write(master_, chunk, sizeof chunk);
                char sink[256];
                while (::read(master_, sink, sizeof sink) > 0) {
                }
                ::usleep(2000);
            }
        });
    }

  private:
    int master_ = -1, slave_ = -1;
    QString path_;
    std::atomic<bool> running_{false};
    std::thread noise_;
};

} // namespace qv::test
