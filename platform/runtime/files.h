#pragma once

#include "platform/runtime/streams.h"

#include <cstdint>
#include <string>

// A file opened for writing only: created when missing, emptied when present. A new
// file gets read and write permission for owner, group and others less the
// process's file-creation mask (0666 & ~umask), as any program's files do. The
// descriptor is the object's own and is closed by the destructor on every path.
class TFileStream : public TStream {
public:
  // Opens `path`. Raises EInOutError naming the path and the system's reason
  // ("Unable to open file \"<path>\" for writing: <reason>") when the file cannot be
  // created or opened, for example when `path` names a folder, and without touching
  // any file when `path` holds a NUL byte (named in the message as \0).
  explicit TFileStream(std::string path);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return FPath; }

  // The file is opened for writing only: raises EInOutError.
  size_t Read(void* buffer, size_t count) override;
  // Writes all `count` bytes at the position. Raises EInOutError naming the path and
  // the system's reason when a write fails; what was written before stays.
  void Write(const void* buffer, size_t count) override;
  int64_t Size() const override;
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override;

  // Copies `count` bytes from `source`, starting at its position, into this file.
  // Raises EInOutError when the source holds fewer bytes or a write fails.
  void CopyFrom(TStream& source, int64_t count);

private:
  std::string FPath;
  int FHandle = -1;
  int64_t FPosition = 0;
};

// Whether `path` names an existing directory, following symbolic links (a link to a
// directory counts; a broken link does not). Never raises.
bool DirectoryExists(const std::string& path);

// Creates the one directory `path` (its parent must exist) with search, read and
// write permission for all less the process's file-creation mask (0777 & ~umask).
// Answers false when it could not be created, an existing one included. Never raises.
bool CreateDir(const std::string& path);
