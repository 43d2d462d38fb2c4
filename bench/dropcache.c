/* dropcache: asks the kernel to drop the cached pages of the given files
   (posix_fadvise POSIX_FADV_DONTNEED), so that the next run reads them from disk. Pages that
   are dirty or mapped by a running process stay. Usage: dropcache FILE... */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
  int status = 0;
  for (int i = 1; i < argc; i++) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      perror(argv[i]);
      status = 1;
      continue;
    }
    (void)fdatasync(fd);
    int error = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (error != 0) {
      fprintf(stderr, "%s: posix_fadvise: %s\n", argv[i], strerror(error));
      status = 1;
    }
    close(fd);
  }
  return status;
}
