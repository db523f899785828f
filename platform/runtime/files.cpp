/*
 * Writes files through a POSIX descriptor that TFileStream opens in its constructor, creating or
 * truncating the file, and closes in its destructor. It keeps its own position and writes there
 * with pwrite, so SetPosition only moves that counter. CopyFrom fills the file from another stream
 * through Write. The remaining functions test for a directory and create one.
 */
#include "platform/runtime/files.h"

#include "platform/runtime/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// These are the permissions asked for new files and directories; the process umask still clears
// bits from them.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewDirectoryMode = 0777;

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

TFileStream::TFileStream(std::string path) : FPath(std::move(path)) {
  // The system would take the path only up to its first NUL and open another file.
  if (FPath.find('\0') != std::string::npos) {
    std::string shown;
    for (char c : FPath) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw EInOutError("Unable to open file \"" + shown + "\" for writing: the file name holds a NUL byte");
  }
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an open cut short by a
    // signal is retried.
    FHandle = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) {
    throw EInOutError("Unable to open file \"" + FPath + "\" for writing: " + Reason(errno));
  }
}

TFileStream::~TFileStream() { ::close(FHandle); }

size_t TFileStream::Read(void*, size_t) {
  throw EInOutError("File \"" + FPath + "\" is open for writing only");
}

void TFileStream::Write(const void* buffer, size_t count) {
  const char* data = static_cast<const char*>(buffer);
  // pwrite may write fewer bytes than asked, so the loop continues from where it stopped; a
  // position past the end leaves a gap in the file.
  while (count > 0) {
    const ssize_t written = ::pwrite(FHandle, data, count, FPosition);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EInOutError("Unable to write to file \"" + FPath + "\": " + Reason(errno));
    }
    data += written;
    count -= static_cast<size_t>(written);
    FPosition += written;
  }
}

int64_t TFileStream::Size() const {
  struct stat status {};
  if (::fstat(FHandle, &status) != 0) {
    throw EInOutError("Unable to read the size of file \"" + FPath + "\": " + Reason(errno));
  }
  return static_cast<int64_t>(status.st_size);
}

void TFileStream::SetPosition(int64_t position) {
  if (position < 0) throw EInOutError("Stream position out of range");
  FPosition = position;
}

void TFileStream::CopyFrom(TStream& source, int64_t count) {
  char buffer[65536];
  while (count > 0) {
    const size_t wanted = count < static_cast<int64_t>(sizeof buffer) ? static_cast<size_t>(count) : sizeof buffer;
    const size_t got = source.Read(buffer, wanted);
    // A source that runs dry before count bytes raises an error, and the bytes already copied stay
    // in the file.
    if (got == 0) throw EInOutError("Stream read error while writing file \"" + FPath + "\"");
    Write(buffer, got);
    count -= static_cast<int64_t>(got);
  }
}

bool DirectoryExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Returns false when the path already exists or its parent does not, since mkdir creates only the
// last component.
bool CreateDir(const std::string& path) { return ::mkdir(path.c_str(), kNewDirectoryMode) == 0; }
