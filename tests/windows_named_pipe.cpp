// SPDX-License-Identifier: MIT
// Run on Windows (or under Wine): a named pipe (\\.\pipe\...) given as the
// CSV or as the book is opened once, by the open that is then read or
// written. Each connection to a pipe takes one of its server's instances, so
// a probe that opened the name first would take the only instance of a
// single-instance server, which would then see an empty stream, and leave
// the real open none. The server here has one instance and accepts one
// connection: all the bytes must go through it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "app/csv_creation.h"
#include "book/book_source.h"
#include "host/host_file.h"

namespace {

constexpr char kBook[] = "A\r\nB\r\nC\r\n";
constexpr char kCsv[] = "A,B,C\r\n";

std::string pipeName(const char* role) {
  return "\\\\.\\pipe\\kavro2csv-test-" + std::to_string(GetCurrentProcessId()) + "-" + role;
}

// A server of one instance at `name` that accepts one connection and reads
// what the client writes (inbound), or writes `bytes` to it (outbound), on
// a thread of its own (Win32's: MinGW's C++ library may have no std::thread).
class OneInstanceServer {
 public:
  OneInstanceServer(const std::string& name, bool inbound, std::string bytes = "")
      : inbound_(inbound),
        bytes_(std::move(bytes)),
        pipe_(CreateNamedPipeA(name.c_str(), inbound ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND,
                               PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
                               65536, 0, nullptr)) {
    if (pipe_ != INVALID_HANDLE_VALUE) thread_ = CreateThread(nullptr, 0, serve, this, 0, nullptr);
  }
  OneInstanceServer(const OneInstanceServer&) = delete;
  OneInstanceServer& operator=(const OneInstanceServer&) = delete;
  ~OneInstanceServer() {
    (void)received();
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }
  bool started() const { return thread_ != nullptr; }
  // What the one connection brought, once it has ended.
  const std::string& received() {
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return received_;
  }

 private:
  static DWORD WINAPI serve(void* self) {
    static_cast<OneInstanceServer*>(self)->serveOne();
    return 0;
  }
  void serveOne() {
    if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    if (inbound_) {
      char buffer[256];
      DWORD got = 0;
      while (ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        received_.append(buffer, got);
      }
    } else {
      DWORD wrote = 0;
      (void)WriteFile(pipe_, bytes_.data(), static_cast<DWORD>(bytes_.size()), &wrote, nullptr);
      FlushFileBuffers(pipe_);
    }
    DisconnectNamedPipe(pipe_);
  }

  bool inbound_;
  std::string bytes_;
  HANDLE pipe_;
  HANDLE thread_ = nullptr;
  std::string received_;
};

// Lets a server still waiting for its one connection go, where the code
// under test failed before it connected.
void connectOnce(const std::string& name, DWORD access) {
  HANDLE late = CreateFileA(name.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
}

std::string temporaryBook() {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "kvb", 0, path) == 0) {
    return "";
  }
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  const bool written = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, kBook, sizeof kBook - 1, &wrote, nullptr) &&
                       wrote == sizeof kBook - 1;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return written ? path : "";
}

// The CSV a pipe: created once, and every byte written reaches the server.
std::string csvThroughAPipe() {
  const std::string name = pipeName("csv");
  OneInstanceServer server(name, true);
  const std::string book_path = temporaryBook();
  if (!server.started() || book_path.empty()) return "no pipe server or book";
  kavro::HostFile book;
  kavro::HostFile csv;
  std::string fault;
  if (!book.openForReading(book_path)) {
    fault = "the book does not open";
  } else if (kavro::createCsvNeverTheBook(csv, name, kavro::BookSeen{book, book_path, kBook}) !=
             kavro::CsvCreation::kCreated) {
    fault = "the pipe cannot be the CSV";
  } else if (!csv.writeAll(kCsv, sizeof kCsv - 1) || !csv.close()) {
    fault = "writing the pipe fails";
  }
  if (!fault.empty()) connectOnce(name, GENERIC_WRITE);
  const std::string received = server.received();
  (void)book.close();
  DeleteFileA(book_path.c_str());
  if (!fault.empty()) return fault + " (the server's one connection got \"" + received + "\")";
  if (received != kCsv) return "the server's one connection got \"" + received + "\"";
  return "";
}

// The book a pipe: opened once, and read to its end, with standard input a
// pipe too, as when the names are piped in, where the book's name is asked
// whether it is standard input's own pipe.
std::string bookThroughAPipe() {
  const std::string name = pipeName("book");
  OneInstanceServer server(name, false, kBook);
  if (!server.started()) return "no pipe server";
  HANDLE input_end = nullptr;
  HANDLE names_end = nullptr;
  if (!CreatePipe(&input_end, &names_end, nullptr, 0)) return "no pipe for standard input";
  const HANDLE standard_input = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, input_end);
  kavro::HostFile book;
  const bool opened = kavro::openBook(book, name);
  SetStdHandle(STD_INPUT_HANDLE, standard_input);
  CloseHandle(input_end);
  CloseHandle(names_end);
  if (!opened) {
    connectOnce(name, GENERIC_READ);
    return "the pipe does not open as the book";
  }
  std::string read;
  char buffer[256];
  for (;;) {
    const kavro::ReadResult got = book.readSome(buffer, sizeof buffer);
    if (got.failed || got.count == 0) break;
    read.append(buffer, got.count);
  }
  (void)book.close();
  (void)server.received();
  if (read != kBook) return "the book read \"" + read + "\"";
  return "";
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    std::string (*run)();
  };
  const Case cases[] = {{"a named pipe as the CSV", csvThroughAPipe},
                        {"a named pipe as the book", bookThroughAPipe}};
  int passed = 0;
  int failed = 0;
  for (const Case& each : cases) {
    const std::string fault = each.run();
    if (fault.empty()) {
      ++passed;
    } else {
      ++failed;
      std::printf("%s: %s\n", each.name, fault.c_str());
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
