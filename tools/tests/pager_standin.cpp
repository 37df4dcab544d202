// A pager as the terminal sees one, for the pipeline tests: it takes the terminal into a mode of
// its own (non-canonical, no echo, as less does), lets the writer before it in the pipeline start
// only then (by a line into the FIFO named by its argument), waits until the writer has written,
// says "PAGER READY" on the terminal, and ends at the first key it reads there ("PAGER KEY k"),
// giving its mode back. It reads only the start of its input, so a long writer dies of SIGPIPE.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const int tty = open("/dev/tty", O_RDWR);
    termios given{};
    if (tty < 0 || tcgetattr(tty, &given) != 0) {
        return 3;
    }
    termios mode = given;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &mode);

    const int fifo = open(argv[1], O_WRONLY);
    if (fifo < 0 || write(fifo, "\n", 1) != 1) {
        return 4;
    }
    close(fifo);
    std::array<char, 64> start{};
    if (read(STDIN_FILENO, start.data(), start.size()) <= 0) {
        return 5;
    }
    dprintf(tty, "PAGER READY\r\n");
    char key = 0;
    while (read(tty, &key, 1) != 1) {
    }
    dprintf(tty, "PAGER KEY %c\r\n", key);
    tcsetattr(tty, TCSANOW, &given);
    return 0;
}
