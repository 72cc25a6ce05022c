// SPDX-License-Identifier: MIT
// HostFile on POSIX systems: plain file descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <limits.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cstdlib>
#endif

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
// then stop at that size. False when that could not be done (no statx, or
// one refused: an old kernel, a container's seccomp profile).
bool refreshAttributes(int fd) {
#if defined(AT_STATX_FORCE_SYNC) && defined(STATX_SIZE)
  struct statx fresh;
  int result;
  do {
    result = ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &fresh);
  } while (result != 0 && errno == EINTR);
  return result == 0;
#else
  (void)fd;
  return false;
#endif
}

// The file system `fd` lies on, by its magic number; 0 when not known.
unsigned long fileSystemOf(int fd) {
#ifdef __linux__
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return 0;
  return static_cast<unsigned long>(info.f_type);
#else
  (void)fd;
  return 0;
#endif
}

// A file system kept on this machine, whose sizes are never a cache's: an
// allow-list, as a network or FUSE file system may say anything (a FUSE
// daemon answers even a forced refresh from a cache of its own). Not an
// overlay, whose lower layer may be any of them.
bool keptHere(unsigned long file_system) {
  switch (file_system) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x7366746E:  // NTFS (ntfs3)
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return true;
    default:
      return false;
  }
}

// A network file system whose forced refresh asks the server itself.
bool refreshedByServer(unsigned long file_system) {
  switch (file_system) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return true;
    default:
      return false;
  }
}

// Asks for `fd`'s attributes afresh; whether the size fstat() gives next is
// the file's own.
bool sizeMadeCurrent(int fd) {
  const bool refreshed = refreshAttributes(fd);
  const unsigned long file_system = fileSystemOf(fd);
  return keptHere(file_system) || (refreshed && refreshedByServer(file_system));
}

FileKind kindFrom(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FileKind::kPipe;
  if (S_ISCHR(info.st_mode)) return FileKind::kCharacterDevice;
  return FileKind::kOther;
}

// What the open `fd` is; kNone when the host cannot say.
FileKind kindOfDescriptor(int fd) {
  struct stat info;
  return fd >= 0 && ::fstat(fd, &info) == 0 ? kindFrom(info) : FileKind::kNone;
}

// A file that pread() can reach: a regular file or a block device.
bool readableAt(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode); }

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
  readable_at_ = false;
  size_at_open_.reset();
  size_is_current_ = false;
}

void HostFile::noteSizeAtOpen(std::optional<std::uint64_t> size, bool current) {
  size_at_open_ = regular_ ? size : std::nullopt;
  size_is_current_ = current && size_at_open_.has_value();
}

std::optional<std::uint64_t> HostFile::sizeNow() const {
  struct stat info;
  if (!regular_ || ::fstat(fdOf(handle_), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool HostFile::own(std::intptr_t handle, FileKind kind, bool readable) {
  handle_ = handle;
  owned_ = isOpen();
  regular_ = owned_ && kind == FileKind::kRegular;
  readable_at_ = regular_ && readable;
  return owned_;
}

bool HostFile::openForReading(std::string_view name) {
  release();
  const std::optional<std::string> path = hostName(name);
  if (!path) return false;
  const int fd = openRetrying(path->c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool current = sizeMadeCurrent(fd);  // the size at open, as it is now
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    own(fd, FileKind::kNone, true);  // what it is, and its size, stay unknown
    return true;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  own(fd, kindFrom(info), true);
  readable_at_ = readableAt(info);
  noteSizeAtOpen(static_cast<std::uint64_t>(info.st_size), current);
  return true;
}

bool HostFile::openStandardInputCopy() {
  release();
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return own(fd, kindOfDescriptor(fd), true);
}

HostFile::WriteOpen HostFile::openForWriting(std::string_view name) {
  release();
  const std::optional<std::string> path = hostName(name);
  if (!path) return WriteOpen::kFailed;
  int fd = openRetrying(path->c_str(), O_WRONLY | O_CREAT | O_EXCL);
  if (own(fd, kindOfDescriptor(fd), false)) return WriteOpen::kCreatedNew;
  if (errno != EEXIST) return WriteOpen::kFailed;
  // A regular file is opened for reading too, where its permissions allow,
  // so that its bytes can be looked at before it is emptied. Nothing else
  // is: a FIFO opened for reading and writing would be its own reader. O_CREAT
  // again: a symbolic link to nowhere makes its target, as ever.
  const FileKind kind = kindOf(name);
  if (kind == FileKind::kRegular || kind == FileKind::kNone) {
    fd = openRetrying(path->c_str(), O_RDWR | O_CREAT);
    if (own(fd, kindOfDescriptor(fd), true)) {
      // Its bytes are read next, to the end the host says.
      const bool current = sizeMadeCurrent(fdOf(handle_));
      noteSizeAtOpen(sizeNow(), current);
      return WriteOpen::kOpenedExisting;
    }
    if (errno != EACCES) return WriteOpen::kFailed;
  }
  fd = openRetrying(path->c_str(), O_WRONLY | O_CREAT);
  return own(fd, kindOfDescriptor(fd), false) ? WriteOpen::kOpenedExisting : WriteOpen::kFailed;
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
    if (errno == EINTR) continue;
    if (notReadyYet() && awaitReady(fdOf(handle_), POLLIN)) continue;
    return {0, true};
  }
}

ReadResult HostFile::readAt(std::uint64_t offset, char* buffer, std::size_t capacity) {
  if (!readable_at_) return {0, true};
  for (;;) {
    ssize_t n = ::pread(fdOf(handle_), buffer, capacity, static_cast<off_t>(offset));
    if (n >= 0) return {static_cast<std::size_t>(n), false};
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

FileKind HostFile::standardInputKind() {
  struct stat info;
  if (::fstat(STDIN_FILENO, &info) != 0) return FileKind::kNone;
  return kindFrom(info);
}

std::optional<std::uint64_t> HostFile::standardInputPosition() {
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

FileIdentity HostFile::volumeBackingFile(const FileIdentity& on_volume) {
#ifdef __linux__
  if (!on_volume.preferred.known) return {};
  const dev_t volume = static_cast<dev_t>(on_volume.preferred.volume);
  const std::string device =
      "/sys/dev/block/" + std::to_string(major(volume)) + ":" + std::to_string(minor(volume));
  char resolved[PATH_MAX];
  if (::realpath(device.c_str(), resolved) == nullptr) return {};
  std::string folder = resolved;
  struct stat info;
  if (::stat((folder + "/partition").c_str(), &info) == 0) {
    folder.erase(folder.rfind('/'));  // a partition's loop device is the folder above it
  }
  const int fd = openRetrying((folder + "/loop/backing_file").c_str(), O_RDONLY);
  if (fd < 0) return {};
  char path[PATH_MAX + 1];
  ssize_t got;
  do {
    got = ::read(fd, path, PATH_MAX);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return {};
  std::string_view name(path, static_cast<std::size_t>(got));
  if (name.back() == '\n') name.remove_suffix(1);
  return identityOf(name);
#else
  (void)on_volume;
  return {};
#endif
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
