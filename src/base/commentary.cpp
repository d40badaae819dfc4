/*
 * Redirects descriptor 1 and returns a duplicate of the real standard output.
 */
#include "base/commentary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

int moveCommentaryAside(bool silenced) {
  // Both buffers are flushed first, so text already written still reaches the real output.
  std::cout.flush();
  std::fflush(stdout);
  const int real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int target = silenced ? open("/dev/null", O_WRONLY | O_CLOEXEC) : STDERR_FILENO;
  if (target >= 0) dup2(target, STDOUT_FILENO);
  if (silenced && target >= 0) close(target);
  return real;
}
