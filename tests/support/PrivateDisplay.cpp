#include "PrivateDisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::test
{
namespace
{
pid_t server = -1;

void stopServer()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    server = -1;
}

// The display number Xvfb writes to the pipe once it accepts connections; empty on failure or after 20 s.
std::string readDisplayNumber(int fd)
{
    std::string number;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 20000) > 0)
    {
        char c = 0;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}
} // namespace

void usePrivateDisplayIfAsked()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* asked = std::getenv("QV_PRIVATE_DISPLAY");
    if (asked == nullptr || std::strcmp(asked, "1") != 0)
        return;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t parent = getpid();
    server = fork();
    if (server == 0)
    {
        // The server goes with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], 3); // dup2 clears close-on-exec on the copy
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    const auto number = server > 0 ? readDisplayNumber(fds[0]) : std::string();
    close(fds[0]);
    if (number.empty())
    {
        // Sharing the common display would let other tests take this one's focus: fail instead.
        std::fprintf(stderr, "could not start a private X server (Xvfb)\n");
        stopServer();
        std::_Exit(1);
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit(stopServer);
}

} // namespace quorvane::test
