// Preloaded into a test's child process: counts the calls that change names on disk (a file
// created, a rename, an unlink, a folder made or removed) and kills the process with SIGKILL just
// before the call numbered VELMO_KILL_AT_CHANGE, so a test can stop a sync at an exact step.
// With VELMO_COUNT_CHANGES_TO set, the count reached is written to that file at exit instead.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static long changes;

static void count_change(void) {
  static long kill_at = -1;
  if (kill_at == -1) {
    const char* text = getenv("VELMO_KILL_AT_CHANGE");
    kill_at = text ? atol(text) : 0;
  }
  ++changes;
  if (kill_at > 0 && changes == kill_at) kill(getpid(), SIGKILL);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("VELMO_COUNT_CHANGES_TO");
  if (!path) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  fprintf(out, "%ld\n", changes);
  fclose(out);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t mode_argument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (flags & O_CREAT) count_change();
  return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (flags & O_CREAT) count_change();
  return NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (flags & O_CREAT) count_change();
  return NEXT(openat)(dir, path, flags, mode);
}

int rename(const char* from, const char* to) {
  count_change();
  return NEXT(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  count_change();
  return NEXT(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  count_change();
  return NEXT(renameat2)(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
  count_change();
  return NEXT(unlink)(path);
}

int unlinkat(int dir, const char* path, int flags) {
  count_change();
  return NEXT(unlinkat)(dir, path, flags);
}

int remove(const char* path) {
  count_change();
  return NEXT(remove)(path);
}

int mkdir(const char* path, mode_t mode) {
  count_change();
  return NEXT(mkdir)(path, mode);
}

int rmdir(const char* path) {
  count_change();
  return NEXT(rmdir)(path);
}
