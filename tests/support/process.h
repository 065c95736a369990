// Runs a program with arguments and standard input; captures its output and exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qv::test {

// The code stays -1 when the pipes cannot be made or the program ends by a signal instead of
// exiting.
struct ProcessResult {
    int code = -1;
    std::string out, err;
};

// Blocks until the program has closed both outputs and ended. argv[0] is the program, looked up in
// PATH when it has no slash, so argv must not be empty.
inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {}) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A copy of in[1] left open here would keep the program from ever seeing the end of its
        // own input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips the parent's exit handlers and buffered
        // output, which fork copied.
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ProcessResult r;
    size_t written = 0;
    if (input.empty())
        ::close(in[1]);
    else
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    bool inOpen = !input.empty(), outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        // poll ignores negative descriptors and leaves their revents at 0.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
        ::poll(fds, 3, -1);
        if (fds[0].revents) {
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0)
                r.out.append(buf, size_t(n));
            else
                outOpen = false, fds[0].fd = -1;
        }
        if (fds[1].revents) {
            ssize_t n = ::read(err[0], buf, sizeof buf);
            if (n > 0)
                r.err.append(buf, size_t(n));
            else
                errOpen = false;
        }
        if (inOpen && fds[2].revents) {
            ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            // A write may take only part of the input; the rest waits for the next round.
            if (n < 0 || written == input.size()) {
                ::close(in[1]);
                inOpen = false;
            }
        }
        if (!outOpen) ::close(out[0]), out[0] = -1;
        if (!errOpen && err[0] >= 0) ::close(err[0]), err[0] = -1;
        if (out[0] < 0 && err[0] < 0) break;
    }
    // Ends the input of a program that closed its outputs first, since it may still be reading
    // while waitpid waits.
    if (inOpen) ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool haveProgram(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace qv::test
