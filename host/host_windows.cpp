// SPDX-License-Identifier: MIT
// HostFile on Windows: Win32 handles. Names go to the ANSI code page
// functions as the bytes the user typed, so a Shift-JIS name typed at a code
// page 932 console opens that file. The standard handles are read and written
// raw, so the text streams' own CR LF and Ctrl-Z rules are the only ones; a
// console is shown Unicode by console_windows.cpp.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // FILE_ID_INFO; older systems fall back at run time
#endif
#include <windows.h>

#include <algorithm>

#include "host/host_file.h"

namespace kavro {
namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t handleValue(HANDLE handle) {
  return handle == nullptr ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// Win32 transfers count in DWORDs; stay well inside them.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// Opens `name` shared with other readers and writers. Without
// FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
HANDLE openShared(const char* name, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A read that found the end of a file or of a pipe whose writer has gone.
bool endOfInput(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

FileIdentity identityOfHandle(HANDLE file) {
  FileIdentity identity;
  FILE_ID_INFO wide{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &wide, sizeof wide)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof wide.FileId.Identifier);
    std::copy_n(wide.FileId.Identifier, sizeof halves, reinterpret_cast<BYTE*>(halves));
    identity.preferred = {true, wide.VolumeSerialNumber, halves[1], halves[0]};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info)) {
    identity.fallback = {true, info.dwVolumeSerialNumber, 0,
                         std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    // Only a file on disk has a stamp: a pipe's size and time say nothing.
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular) {
      identity.stamp = {true, std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow,
                        std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                            info.ftLastWriteTime.dwLowDateTime};
    }
  }
  return identity;
}

// A file with contents on a volume, not a folder, nor a disk or a volume
// itself, which are FILE_TYPE_DISK too but have no file attributes to give.
FileKind kindOfHandle(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: {
      FILE_ATTRIBUTE_TAG_INFO tag{};
      if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) {
        return FileKind::kOther;
      }
      if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kDirectory;
      if ((tag.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::kOther;
      return FileKind::kRegular;
    }
    case FILE_TYPE_PIPE:
      return FileKind::kPipe;
    case FILE_TYPE_CHAR:
      return FileKind::kCharacterDevice;
    default:
      return FileKind::kOther;
  }
}

// The kind of `handle`, or kNone for none.
FileKind kindOrNone(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? FileKind::kNone
                                                             : kindOfHandle(handle);
}

// Whether `name` reaches an alternate data stream of a file ("book.txt:x",
// "out.csv:stream"): a colon anywhere but right after a drive letter, which
// may stand behind a \\?\ or \\.\ prefix. No Shift-JIS character has a colon
// as its second byte.
bool namesAStream(std::string_view name) {
  std::size_t drive = 0;
  if (name.size() >= 4 && (name[0] == '\\' || name[0] == '/') &&
      (name[1] == '\\' || name[1] == '/') && (name[2] == '?' || name[2] == '.') &&
      (name[3] == '\\' || name[3] == '/')) {
    drive = 4;
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t from = drive;
  if (name.size() >= drive + 2 && letter(name[drive]) && name[drive + 1] == ':') from += 2;
  return name.find(':', from) != std::string_view::npos;
}

// Whether `name` is a named pipe's: \\.\pipe\..., \\?\pipe\... or a
// server's \\host\pipe\... Every open of such a name connects to one of its
// server's instances, and a single-instance server has one: so it is opened
// once, by the open that uses it, never to be looked at. The names a pipe
// can have are a pipe's alone, whether or not a server has one now.
bool namesAPipe(std::string_view name) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (name.size() < 2 || !separator(name[0]) || !separator(name[1])) return false;
  const std::size_t host_end = name.find_first_of("\\/", 2);
  if (host_end == std::string_view::npos || host_end == 2) return false;
  const std::string_view rest = name.substr(host_end + 1);
  if (rest.size() < 5 || !separator(rest[4])) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(rest[0]) == 'p' && lower(rest[1]) == 'i' && lower(rest[2]) == 'p' &&
         lower(rest[3]) == 'e';
}

LARGE_INTEGER largeInteger(std::uint64_t value) {
  LARGE_INTEGER large;
  large.QuadPart = static_cast<LONGLONG>(value);
  return large;
}

}  // namespace

void prepareHostProcess() {}  // writes already fail with an error value here

HostFile::~HostFile() { release(); }

void HostFile::release() {
  if (owned_ && isOpen()) CloseHandle(handleOf(handle_));
  handle_ = kNoHandle;
  owned_ = false;
  regular_ = false;
  readable_at_ = false;
  size_at_open_.reset();
  size_is_current_ = false;
}

// A volume reports a file's size at open (NTFS, ReFS, FAT, SMB): there is no
// cache to refresh. A drive that Wine maps onto a network or FUSE mount may
// still report a Linux cache's size; nothing here can ask it afresh.
void HostFile::noteSizeAtOpen(std::optional<std::uint64_t> size, bool current) {
  size_at_open_ = regular_ ? size : std::nullopt;
  size_is_current_ = current && size_at_open_.has_value();
}

std::optional<std::uint64_t> HostFile::sizeNow() const {
  LARGE_INTEGER size{};
  if (!regular_ || !GetFileSizeEx(handleOf(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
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
  const HANDLE file = openShared(path->c_str(), GENERIC_READ, OPEN_EXISTING);
  if (!own(handleValue(file), kindOrNone(file), true)) return false;
  noteSizeAtOpen(sizeNow(), true);
  return true;
}

bool HostFile::openStandardInputCopy() {
  release();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(),
                       &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  return own(handleValue(copy), kindOrNone(copy), true);
}

HostFile::WriteOpen HostFile::openForWriting(std::string_view name) {
  release();
  const std::optional<std::string> path = hostName(name);
  if (!path) return WriteOpen::kFailed;
  // A pipe's name is opened once, as it stands: a client creates no pipe.
  if (namesAPipe(name)) {
    const HANDLE pipe =
        openShared(path->c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    return own(handleValue(pipe), kindOrNone(pipe), false) ? WriteOpen::kOpenedExisting
                                                           : WriteOpen::kFailed;
  }
  HANDLE file = openShared(path->c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW);
  if (own(handleValue(file), kindOrNone(file), false)) return WriteOpen::kCreatedNew;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return WriteOpen::kFailed;
  // A regular file is opened for reading too, where its permissions allow,
  // so that its bytes can be looked at before it is emptied.
  const FileKind kind = kindOf(name);
  if (kind == FileKind::kRegular || kind == FileKind::kNone) {
    file = openShared(path->c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (own(handleValue(file), kindOrNone(file), true)) {
      noteSizeAtOpen(sizeNow(), true);  // its bytes are read next, to that end
      return WriteOpen::kOpenedExisting;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return WriteOpen::kFailed;
  }
  file = openShared(path->c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS);
  return own(handleValue(file), kindOrNone(file), false) ? WriteOpen::kOpenedExisting
                                                         : WriteOpen::kFailed;
}

void HostFile::useStandardInput() {
  release();
  handle_ = handleValue(GetStdHandle(STD_INPUT_HANDLE));
}

void HostFile::useStandardOutput() {
  release();
  handle_ = handleValue(GetStdHandle(STD_OUTPUT_HANDLE));
}

ReadResult HostFile::readSome(char* buffer, std::size_t capacity) {
  if (!isOpen()) return {0, true};
  DWORD got = 0;
  DWORD wanted = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
  if (!ReadFile(handleOf(handle_), buffer, wanted, &got, nullptr)) {
    if (!endOfInput(GetLastError())) return {0, true};
    got = 0;
  }
  return {got, false};
}

ReadResult HostFile::readAt(std::uint64_t offset, char* buffer, std::size_t capacity) {
  if (!readable_at_) return {0, true};
  // A positioned read moves a synchronous handle's file pointer: put it back.
  LARGE_INTEGER resume{};
  if (!SetFilePointerEx(handleOf(handle_), LARGE_INTEGER{}, &resume, FILE_CURRENT)) {
    return {0, true};
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  DWORD wanted = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
  ReadResult result{0, true};
  if (ReadFile(handleOf(handle_), buffer, wanted, &got, &at)) {
    result = {got, false};
  } else if (endOfInput(GetLastError())) {
    result = {0, false};
  }
  if (!SetFilePointerEx(handleOf(handle_), resume, nullptr, FILE_BEGIN)) return {0, true};
  return result;
}

bool HostFile::writeAll(const char* bytes, std::size_t count) {
  if (!isOpen()) return false;
  while (count > 0) {
    DWORD wrote = 0;
    DWORD wanted = static_cast<DWORD>(std::min(count, kLargestTransfer));
    if (!WriteFile(handleOf(handle_), bytes, wanted, &wrote, nullptr) || wrote == 0) {
      return false;
    }
    bytes += wrote;
    count -= wrote;
  }
  return true;
}

bool HostFile::cutBack(std::uint64_t length) {
  return regular_ &&
         SetFilePointerEx(handleOf(handle_), largeInteger(length), nullptr, FILE_BEGIN) &&
         SetEndOfFile(handleOf(handle_));
}

FileIdentity HostFile::identity() const {
  return isOpen() ? identityOfHandle(handleOf(handle_)) : FileIdentity{};
}

FileIdentity HostFile::identityOf(std::string_view name) {
  const std::optional<std::string> path = hostName(name);
  if (!path || namesAPipe(name)) return {};  // a pipe's is its open handle's
  // No access asked: only the file's attributes are looked at.
  HANDLE file = openShared(path->c_str(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return {};
  FileIdentity identity = identityOfHandle(file);
  CloseHandle(file);
  return identity;
}

FileIdentity HostFile::standardInputIdentity() {
  return identityOfHandle(GetStdHandle(STD_INPUT_HANDLE));
}

FileKind HostFile::standardInputKind() { return kindOrNone(GetStdHandle(STD_INPUT_HANDLE)); }

// Only a file on disk has a position: a pipe's or a console's says nothing.
std::optional<std::uint64_t> HostFile::standardInputPosition() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  LARGE_INTEGER at{};
  if (input == INVALID_HANDLE_VALUE || input == nullptr || GetFileType(input) != FILE_TYPE_DISK ||
      !SetFilePointerEx(input, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(at.QuadPart);
}

// Windows mounts no volume from a file here (a VHD is attached by the system).
FileIdentity HostFile::volumeBackingFile(const FileIdentity&) { return {}; }

FileKind HostFile::kind() const {
  return isOpen() ? kindOfHandle(handleOf(handle_)) : FileKind::kNone;
}

FileKind HostFile::kindOf(std::string_view name) {
  const std::optional<std::string> path = hostName(name);
  if (!path) return FileKind::kNone;
  if (namesAPipe(name)) return FileKind::kPipe;  // a colon in it is the pipe's name's
  if (namesAStream(name)) return FileKind::kOther;
  HANDLE file = openShared(path->c_str(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return FileKind::kNone;
  const FileKind kind = kindOfHandle(file);
  CloseHandle(file);
  return kind;
}

bool HostFile::emptyIfRegularFile() {
  if (!isOpen()) return false;
  return !regular_ || cutBack(0);
}

bool HostFile::close() {
  if (!owned_ || !isOpen()) {
    release();
    return true;
  }
  HANDLE file = handleOf(handle_);
  owned_ = false;  // closed below, where its result is seen
  release();
  return CloseHandle(file) != 0;
}

}  // namespace kavro
