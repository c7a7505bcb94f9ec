/* Times whole runs of programs as processes, without a shell in between: each run spawns the
   program with standard input read from ANSWERS and standard output and error sent to /dev/null,
   and waits for it. The programs take turns, so that drift of the machine touches all alike.
   Prints per program the wall time (minimum, median, mean, 90th percentile) and the largest peak
   resident set size that wait4 reported.
   A PROGRAM with spaces is a command: the program and its arguments, split at the spaces.
   Usage: spawn_bench RUNS ANSWERS PROGRAM... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { WARMUP_RUNS = 20, MAX_PROGRAMS = 8 };

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* One run: its wall time in microseconds; the peak RSS in KiB goes to *peak_kib. */
static double run_once(const char* program, const char* answers, long* peak_kib) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answers, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char command[4096];
  char* argv[16];
  int argc = 0;
  snprintf(command, sizeof command, "%s", program);
  for (char* word = strtok(command, " "); word != NULL && argc < 15; word = strtok(NULL, " "))
    argv[argc++] = word;
  argv[argc] = NULL;
  double start = now_us();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
    perror(program);
    exit(1);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("wait4");
    exit(1);
  }
  double elapsed = now_us() - start;
  posix_spawn_file_actions_destroy(&actions);
  *peak_kib = usage.ru_maxrss;
  return elapsed;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a;
  double y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc - 3 > MAX_PROGRAMS) {
    fprintf(stderr, "usage: spawn_bench RUNS ANSWERS PROGRAM...\n");
    return 2;
  }
  int runs = atoi(argv[1]);
  const char* answers = argv[2];
  int programs = argc - 3;
  if (runs < 1) return 2;
  double* times = malloc(sizeof(double) * (size_t)runs * (size_t)programs);
  long peak[MAX_PROGRAMS] = {0};
  if (times == NULL) return 1;
  long kib;
  for (int r = 0; r < WARMUP_RUNS; ++r)
    for (int p = 0; p < programs; ++p) run_once(argv[3 + p], answers, &kib);
  for (int r = 0; r < runs; ++r)
    for (int p = 0; p < programs; ++p) {
      times[p * runs + r] = run_once(argv[3 + p], answers, &kib);
      if (kib > peak[p]) peak[p] = kib;
    }
  for (int p = 0; p < programs; ++p) {
    double* t = times + p * runs;
    double sum = 0;
    for (int r = 0; r < runs; ++r) sum += t[r];
    qsort(t, (size_t)runs, sizeof(double), by_value);
    printf("%-40s min %7.0f us  median %7.0f us  mean %7.0f us  p90 %7.0f us  peak RSS %ld KiB\n",
           argv[3 + p], t[0], t[runs / 2], sum / runs, t[runs * 9 / 10], peak[p]);
  }
  free(times);
  return 0;
}
