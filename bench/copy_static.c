/* The least a command-line run of the program can cost: read the input file, then write as many
   bytes as its results file has (open with O_TRUNC, one write). Linked statically. Timed against
   `natspline INPUT RESULTS` by spawn_bench (bench/run_process.sh).
   Usage: copy_static INPUT OUTPUT BYTES */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static char buffer[1 << 20];

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  long bytes = atol(argv[3]);
  if (bytes < 0 || bytes > (long)sizeof buffer) return 2;
  int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  long have = 0;
  for (;;) {
    ssize_t got = read(in, buffer + have, sizeof buffer - (size_t)have);
    if (got < 0) return 1;
    if (got == 0) break;
    have += got;
  }
  close(in);
  for (long i = have; i < bytes; ++i) buffer[i] = buffer[i % (have > 0 ? have : 1)];
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  if (write(out, buffer, (size_t)bytes) != bytes) return 1;
  return close(out) == 0 ? 0 : 1;
}
