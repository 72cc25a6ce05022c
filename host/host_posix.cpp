// SPDX-License-Identifier: MIT
// HostFile on POSIX systems: plain file descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/host_file.h"

// Books and CSV files past 2 GiB on 32-bit systems: the build asks for 64-bit
// file offsets (_FILE_OFFSET_BITS=64), without which open() fails with EOVERFLOW.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets");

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

// After EAGAIN on a non-blocking descriptor: waits until it is ready for
// `events`. False when even waiting fails.
bool awaitReady(int fd, short events) {
  pollfd ready = {fd, events, 0};
  for (;;) {
    if (::poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool notReadyYet() { return errno == EAGAIN || errno == EWOULDBLOCK; }

bool truncateTo(int fd, std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

FileIdentity identityFrom(const struct stat& info) {
  FileIdentity identity;
  identity.preferred = {true, static_cast<std::uint64_t>(info.st_dev), 0,
                        static_cast<std::uint64_t>(info.st_ino)};
  if (!S_ISREG(info.st_mode)) return identity;  // a pipe's size and time say nothing
  constexpr std::uint64_t kNanoseconds = 1'000'000'000;
  identity.stamp = {true, static_cast<std::uint64_t>(info.st_size),
                    static_cast<std::uint64_t>(info.st_mtim.tv_sec) * kNanoseconds +
                        static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
  return identity;
}

// Asks the file system for the file's attributes afresh, not from a cache:
// sshfs or NFS may still say that a file written since is empty, and reads
// then stop at that size. A system without statx, or a file system that
// keeps no such cache, has nothing to refresh.
void refreshAttributes(int fd) {
#if defined(AT_STATX_FORCE_SYNC) && defined(STATX_SIZE)
  struct statx fresh;
  (void)::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &fresh);
#else
  (void)fd;
#endif
}

FileKind kindFrom(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FileKind::kPipe;
  if (S_ISCHR(info.st_mode)) return FileKind::kCharacterDevice;
  return FileKind::kOther;
}

// Where the book, which is no pipe, is first read from (host_file.h): where
// standard input stands when it is standard input's own file, and standard
// input can be positioned (a terminal cannot, and is read as it comes).
HostFile::FirstRead firstReadOf(const struct stat& book) {
  struct stat input;
  if (::fstat(STDIN_FILENO, &input) != 0) return HostFile::FirstRead::kCannotTell;
  if (compareIds(identityFrom(book), identityFrom(input)) != Sameness::kSame ||
      ::lseek(STDIN_FILENO, 0, SEEK_CUR) < 0) {
    return HostFile::FirstRead::kFromStart;
  }
  return HostFile::FirstRead::kWhereStandardInputStands;
}

// A copy of standard input when `name` denotes standard input's own pipe,
// FIFO or socket (/dev/stdin, or a FIFO's own name): opened again, a FIFO
// whose writer has gone would wait for a new one for ever, and a socket
// would not open at all. Else -1.
int standardInputIfItsPipe(const char* name) {
  struct stat named;
  struct stat input;
  if (::stat(name, &named) != 0 || !(S_ISFIFO(named.st_mode) || S_ISSOCK(named.st_mode)) ||
      ::fstat(STDIN_FILENO, &input) != 0 || named.st_dev != input.st_dev ||
      named.st_ino != input.st_ino) {
    return -1;
  }
  return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

void prepareHostProcess() {
  std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

HostFile::~HostFile() { release(); }

void HostFile::release() {
  if (owned_ && isOpen()) ::close(fdOf(handle_));
  handle_ = kNoHandle;
  owned_ = false;
  regular_ = false;
  readable_ = false;
  size_at_open_ = position_ = start_ = 0;
  first_read_ = FirstRead::kFromStart;
}

bool HostFile::own(std::intptr_t handle, bool readable) {
  handle_ = handle;
  owned_ = isOpen();
  readable_ = owned_ && readable;
  struct stat info;
  regular_ = owned_ && ::fstat(fdOf(handle_), &info) == 0 && S_ISREG(info.st_mode);
  return owned_;
}

bool HostFile::openForReading(std::string_view name) {
  release();
  const std::optional<std::string> path = hostName(name);
  if (!path) return false;
  int fd = standardInputIfItsPipe(path->c_str());
  const bool own_pipe = fd >= 0;
  if (!own_pipe) fd = openRetrying(path->c_str(), O_RDONLY);
  if (fd < 0) return false;
  refreshAttributes(fd);  // the size every read is checked against
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // What the one fstat above says decides: a second that failed would take
  // a regular file for a pipe, unchecked.
  handle_ = fd;
  owned_ = readable_ = true;
  regular_ = S_ISREG(info.st_mode);
  if (regular_) size_at_open_ = static_cast<std::uint64_t>(info.st_size);
  if (!own_pipe) first_read_ = firstReadOf(info);
  return true;
}

bool HostFile::startWhereStandardInputStands() {
  if (first_read_ == FirstRead::kCannotTell) return false;
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (at < 0 || ::lseek(fdOf(handle_), at, SEEK_SET) != at) return false;
  start_ = position_ = static_cast<std::uint64_t>(at);
  first_read_ = FirstRead::kFromStart;
  return true;
}

HostFile::WriteOpen HostFile::openForWriting(std::string_view name) {
  release();
  const std::optional<std::string> path = hostName(name);
  if (!path) return WriteOpen::kFailed;
  if (own(openRetrying(path->c_str(), O_WRONLY | O_CREAT | O_EXCL), false)) {
    return WriteOpen::kCreatedNew;
  }
  if (errno != EEXIST) return WriteOpen::kFailed;
  // A regular file is opened for reading too, where its permissions allow,
  // so that its bytes can be looked at before it is emptied. Nothing else
  // is: a FIFO opened for reading and writing would be its own reader. O_CREAT
  // again: a symbolic link to nowhere makes its target, as ever.
  const FileKind kind = kindOf(name);
  if (kind == FileKind::kRegular || kind == FileKind::kNone) {
    if (own(openRetrying(path->c_str(), O_RDWR | O_CREAT), true)) {
      refreshAttributes(fdOf(handle_));  // its bytes are read next, to the end the host says
      return WriteOpen::kOpenedExisting;
    }
    if (errno != EACCES) return WriteOpen::kFailed;
  }
  return own(openRetrying(path->c_str(), O_WRONLY | O_CREAT), false) ? WriteOpen::kOpenedExisting
                                                                     : WriteOpen::kFailed;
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
  if (first_read_ != FirstRead::kFromStart && !startWhereStandardInputStands()) return {0, true};
  for (;;) {
    ssize_t n = ::read(fdOf(handle_), buffer, capacity);
    if (n >= 0) {
      const ReadResult got = readOf(static_cast<std::size_t>(n), position_);
      position_ += got.count;
      return got;
    }
    if (errno == EINTR) continue;
    if (notReadyYet() && awaitReady(fdOf(handle_), POLLIN)) continue;
    return {0, true};
  }
}

ReadResult HostFile::readAt(std::uint64_t offset, char* buffer, std::size_t capacity) {
  return readRawAt(start_ + offset, buffer, capacity);
}

ReadResult HostFile::readRawAt(std::uint64_t file_offset, char* buffer, std::size_t capacity) {
  if (!regular_ || !readable_) return {0, true};
  for (;;) {
    ssize_t n = ::pread(fdOf(handle_), buffer, capacity, static_cast<off_t>(file_offset));
    if (n >= 0) return readOf(static_cast<std::size_t>(n), file_offset);
    if (errno != EINTR) return {0, true};
  }
}

bool HostFile::writeAll(const char* bytes, std::size_t count) {
  if (!isOpen()) return false;
  while (count > 0) {
    ssize_t n = ::write(fdOf(handle_), bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && notReadyYet() && awaitReady(fdOf(handle_), POLLOUT)) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool HostFile::cutBack(std::uint64_t length) {
  if (!regular_) return false;
  return truncateTo(fdOf(handle_), length) &&
         ::lseek(fdOf(handle_), static_cast<off_t>(length), SEEK_SET) >= 0;
}

FileIdentity HostFile::identity() const {
  struct stat info;
  if (!isOpen() || ::fstat(fdOf(handle_), &info) != 0) return {};
  return identityFrom(info);
}

FileIdentity HostFile::identityOf(std::string_view name) {
  const std::optional<std::string> path = hostName(name);
  struct stat info;
  if (!path || ::stat(path->c_str(), &info) != 0) return {};
  return identityFrom(info);
}

FileIdentity HostFile::standardInputIdentity() {
  struct stat info;
  if (::fstat(STDIN_FILENO, &info) != 0) return {};
  return identityFrom(info);
}

FileKind HostFile::kind() const {
  struct stat info;
  if (!isOpen() || ::fstat(fdOf(handle_), &info) != 0) return FileKind::kNone;
  return kindFrom(info);
}

FileKind HostFile::kindOf(std::string_view name) {
  const std::optional<std::string> path = hostName(name);
  struct stat info;
  if (!path || ::stat(path->c_str(), &info) != 0) return FileKind::kNone;
  return kindFrom(info);
}

bool HostFile::emptyIfRegularFile() {
  struct stat info;
  if (!isOpen() || ::fstat(fdOf(handle_), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  return truncateTo(fdOf(handle_), 0);
}

bool HostFile::close() {
  if (!owned_ || !isOpen()) {
    release();
    return true;
  }
  int fd = fdOf(handle_);
  owned_ = false;  // closed below, where its result is seen
  release();
  // After a failed close the descriptor is gone on Linux; retrying is wrong.
  // An interrupted close has already handed the data on: nothing was lost.
  return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace kavro
