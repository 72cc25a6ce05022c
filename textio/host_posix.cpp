// HostFile on POSIX systems: plain file descriptors.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/host_file.h"

namespace kavro {
namespace {

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

int openRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

HostFile::~HostFile() { release(); }

void HostFile::release() {
  if (owned_ && isOpen()) ::close(fdOf(handle_));
  handle_ = kNoHandle;
  owned_ = false;
}

bool HostFile::openForReading(const char* name) {
  release();
  int fd = openRetrying(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  return own(fd);
}

bool HostFile::openForWriting(const char* name) {
  release();
  return own(openRetrying(name, O_WRONLY | O_CREAT));
}

void HostFile::useStandardInput() {
  release();
  handle_ = STDIN_FILENO;
}

void HostFile::useStandardOutput() {
  release();
  handle_ = STDOUT_FILENO;
}

ReadResult HostFile::readSome(char* buffer, std::size_t capacity) {
  if (!isOpen()) return {0, true};
  for (;;) {
    ssize_t n = ::read(fdOf(handle_), buffer, capacity);
    if (n >= 0) return {static_cast<std::size_t>(n), false};
    if (errno != EINTR) return {0, true};
  }
}

bool HostFile::writeAll(const char* bytes, std::size_t count) {
  if (!isOpen()) return false;
  while (count > 0) {
    ssize_t n = ::write(fdOf(handle_), bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool HostFile::isSameFileAs(const HostFile& other) const {
  if (!isOpen() || !other.isOpen()) return false;
  struct stat mine, theirs;
  if (::fstat(fdOf(handle_), &mine) != 0) return false;
  if (::fstat(fdOf(other.handle_), &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool HostFile::emptyIfRegularFile() {
  struct stat info;
  if (!isOpen() || ::fstat(fdOf(handle_), &info) != 0) return false;
  // Truncating an already empty file is not free: some file systems then
  // write the whole new contents out at close.
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
  return ::ftruncate(fdOf(handle_), 0) == 0;
}

bool HostFile::close() {
  if (!owned_ || !isOpen()) {
    release();
    return true;
  }
  int fd = fdOf(handle_);
  handle_ = kNoHandle;
  owned_ = false;
  // After a failed close the descriptor is gone on Linux; retrying is wrong.
  return ::close(fd) == 0;
}

}  // namespace kavro
