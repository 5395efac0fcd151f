/* A stand-in for a program that the player starts (xdg-open): before anything else, it writes the
 * SigBlk and SigIgn lines of its own /proc status to its standard output, so they show the signals
 * blocked and ignored as it was started, and nothing in between (no shell) has changed them. It
 * exits 1 when it cannot read them. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
    char status[8192];
    size_t size = 0;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 1;
    }
    for (ssize_t n; size < sizeof status - 1 && (n = read(fd, status + size, sizeof status - 1 - size)) > 0;) {
        size += (size_t)n;
    }
    close(fd);
    status[size] = '\0';
    int found = 0;
    for (char* line = status; *line != '\0';) {
        char* end = strchr(line, '\n');
        const size_t length = end != NULL ? (size_t)(end - line) + 1 : strlen(line);
        if (strncmp(line, "SigBlk:", 7) == 0 || strncmp(line, "SigIgn:", 7) == 0) {
            if (write(STDOUT_FILENO, line, length) != (ssize_t)length) {
                return 1;
            }
            ++found;
        }
        line += length;
    }
    return found == 2 ? 0 : 1;
}
