// HostFile on Windows: Win32 handles. Names go to the ANSI code page
// functions as the bytes the user typed, so a Shift-JIS name typed at a code
// page 932 console opens that file. The standard handles are read and written
// raw, so the text streams' own CR LF and Ctrl-Z rules are the only ones.
#include <windows.h>

#include <algorithm>

#include "textio/host_file.h"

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
HANDLE openShared(const char* name, DWORD access, DWORD disposition) {
  return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

HostFile::~HostFile() { release(); }

void HostFile::release() {
  if (owned_ && isOpen()) CloseHandle(handleOf(handle_));
  handle_ = kNoHandle;
  owned_ = false;
}

bool HostFile::openForReading(const char* name) {
  release();
  return own(handleValue(openShared(name, GENERIC_READ, OPEN_EXISTING)));
}

bool HostFile::openForWriting(const char* name) {
  release();
  return own(handleValue(openShared(name, GENERIC_WRITE, OPEN_ALWAYS)));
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
  if (ReadFile(handleOf(handle_), buffer, wanted, &got, nullptr)) return {got, false};
  DWORD error = GetLastError();
  // A pipe whose writer has gone has simply ended.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, false};
  return {0, true};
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

bool HostFile::isSameFileAs(const HostFile& other) const {
  if (!isOpen() || !other.isOpen()) return false;
  BY_HANDLE_FILE_INFORMATION mine, theirs;
  if (!GetFileInformationByHandle(handleOf(handle_), &mine)) return false;
  if (!GetFileInformationByHandle(handleOf(other.handle_), &theirs)) return false;
  return mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh &&
         mine.nFileIndexLow == theirs.nFileIndexLow;
}

bool HostFile::emptyIfRegularFile() {
  if (!isOpen()) return false;
  if (GetFileType(handleOf(handle_)) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handleOf(handle_), &size) && size.QuadPart == 0) return true;
  LARGE_INTEGER start{};
  return SetFilePointerEx(handleOf(handle_), start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handleOf(handle_));
}

bool HostFile::close() {
  if (!owned_ || !isOpen()) {
    release();
    return true;
  }
  HANDLE file = handleOf(handle_);
  handle_ = kNoHandle;
  owned_ = false;
  return CloseHandle(file) != 0;
}

}  // namespace kavro
