/*
 * Implements the stream classes, the POSIX file opening and the bit list. TStream derives Size,
 * ReadBuffer and WriteBuffer from the virtual Read, Write and Seek. TMemoryStream keeps its bytes
 * in a TMemoryBlock and tracks its own size and position. FileOpen and FileCreate turn open and
 * share modes into open flags and flock locks, and THandleStream loops over read and write. TBits
 * packs bits into 64-bit words. Failures go through SetLastError before anything is raised or
 * returned, so a caller can read the system code.
 */
#include "platform/Classes.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SysUtils.h"

namespace vexa {

// ---- TStream -----------------------------------------------------------------------------

int64_t TStream::Size() {
  // Size needs only Seek: it remembers the position, seeks to the end to learn the size, then
  // seeks back, so a subclass without its own Size still reports one.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // A zero count never calls Read, and any short read, end of data included, raises EReadError.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  // The last error is cleared first so that a code found after a short write belongs to this
  // write; with no code the exception carries no reason.
  SetLastError(0);
  if (count != 0 && Write(buffer, count) != count) {
    const int err = GetLastError();
    if (err != 0) RaiseWriteError(err);
    throw EWriteError(QStringLiteral("Stream write error"));
  }
}

void RaiseWriteError(int code) {
  SetLastError(code);
  throw EWriteError(QStringLiteral("Stream write error (%1)").arg(SysErrorMessage(code)));
}

// ---- TMemoryStream -----------------------------------------------------------------------

void TMemoryStream::SetSize(int64_t newSize) {
  // A negative size is treated as 0.
  if (newSize < 0) newSize = 0;
  // FSize and FPosition change only after the block has been resized, so a failed resize leaves
  // the stream as it was.
  if (!FBlock.Resize(FSize, newSize)) throw EOutOfMemory(QStringLiteral("Out of memory"));
  FSize = newSize;
  // Shrinking pulls the position back to the new end; growing leaves it where it is.
  if (FPosition > FSize) FPosition = FSize;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  // Example: size 10, position 7, count 5 copies 3 bytes, leaves the position at 10 and returns 3.
  const int64_t n = std::min<int64_t>(count, FSize - FPosition);
  std::memcpy(buffer, Memory() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  // Writing past the end grows the stream first; if SetSize raises EOutOfMemory, no byte has been
  // copied and the position has not moved.
  if (end > FSize) SetSize(end);
  // memmove rather than memcpy, because the source buffer may lie inside this stream's own memory.
  std::memmove(Memory() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  // Only negative positions are clamped; a position past the end is kept, and a later Write grows
  // the stream up to it.
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // The source is read from its start and replaces the whole content; afterwards the position is
  // 0.
  source.SetPosition(0);
  const int64_t count = source.Size();
  SetSize(count);
  if (count > 0) source.ReadBuffer(Memory(), static_cast<int32_t>(count));
  FPosition = 0;
}

void TMemoryStream::CopyFrom(TStream& source, int32_t count) {
  if (count <= 0) return;
  const int64_t end = FPosition + count;
  const int64_t oldSize = FSize;
  if (end > FSize) SetSize(end);
  // The block is prepared up to the end of the copy before the read, so that filling front to back
  // finds the memory ready.
  FBlock.Prepare(end);
  try {
    source.ReadBuffer(Memory() + FPosition, count);
  } catch (...) {
    // On a short read the size goes back to the old one; FPosition is assigned only after success,
    // so it is unchanged too.
    if (FSize != oldSize) SetSize(oldSize);
    throw;
  }
  FPosition = end;
}

void TMemoryStream::SaveToStream(TStream& dest) {
  if (FSize > 0) dest.WriteBuffer(Memory(), static_cast<int32_t>(FSize));
}

// ---- files -------------------------------------------------------------------------------

namespace {

int ShareLock(uint16_t mode) {
  // Share modes occupy bits 4 to 7 of the mode.
  switch (mode & 0x00F0) {
    case fmShareExclusive: return LOCK_EX;
    case fmShareDenyWrite:
    case fmShareDenyRead: return LOCK_SH;
    default: return 0;  // deny none and compatibility mode take no lock
  }
}

}  // namespace

int FileOpen(const QString& path, uint16_t mode) {
  const QByteArray name = QFile::encodeName(path);
  const int access = mode & 0x0003;
  // O_NONBLOCK keeps opening a FIFO from blocking; it is cleared again once the file is known to
  // be regular.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;

  struct stat st {};
  // This check by path refuses non-regular files before open; the fstat below checks again on the
  // descriptor, in case the path changed between the two calls.
  if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Directories, FIFOs, sockets and devices are not documents; FIFOs would block.
    SetLastError(S_ISDIR(st.st_mode) ? EISDIR : ERROR_NOT_REGULAR_FILE);
    return -1;
  }
  const int fd = ::open(name.constData(), flags);
  if (fd < 0) {
    SetLastError(errno);
    return -1;
  }
  // Every failure after open goes through fail, which closes the descriptor, sets the code and
  // returns -1.
  auto fail = [fd](int code) {
    ::close(fd);
    SetLastError(code);
    return -1;
  };
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : ERROR_NOT_REGULAR_FILE);
  // A file without any write permission bit is read-only, even for the superuser.
  if (access != fmOpenRead && (st.st_mode & 0222) == 0) return fail(EACCES);
  const int fl = ::fcntl(fd, F_GETFL);
  // Regular files are read and written in blocking mode from here on.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  if (const int lock = ShareLock(mode); lock != 0) {
    // LOCK_NB makes a lock held by another open fail at once; EWOULDBLOCK is reported as
    // ERROR_SHARING_VIOLATION.
    if (::flock(fd, lock | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : errno);
  }
  return fd;
}

int FileCreate(const QString& path, int permissions) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    SetLastError(S_ISDIR(st.st_mode) ? EISDIR : ERROR_NOT_REGULAR_FILE);
    return -1;
  }
  // O_TRUNC empties an existing file; open filters permissions through the process umask.
  const int fd = ::open(name.constData(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC | O_NOCTTY, permissions);
  if (fd < 0) SetLastError(errno);
  return fd;
}

void FileClose(int fd) {
  if (fd >= 0) ::close(fd);
}

// ---- THandleStream and TFileStream -------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName) {
  // fmCreate is 0xFF00, so all of its bits must be present; the low open and share bits alone
  // never select creation.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = FileCreate(fileName);
    if (FHandle < 0) throw EFCreateError(Format(SFCreateErrorEx, {fileName, SysErrorMessage(GetLastError())}));
  } else {
    FHandle = FileOpen(fileName, mode);
    if (FHandle < 0)
      throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, SysErrorMessage(GetLastError())}));
  }
}

TFileStream::~TFileStream() { FileClose(FHandle); }

int32_t THandleStream::Read(void* buffer, int32_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  // Loops until count bytes are read or the file ends; EINTR retries, and another error records
  // errno and returns the bytes read so far.
  while (done < count) {
    const ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is reported as ENOSPC, so WriteBuffer raises with a reason instead of
    // a bare error.
    if (n <= 0) {
      SetLastError(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  // A failed lseek returns -1, and Position passes that -1 on.
  if (r < 0) SetLastError(errno);
  return r;
}

void THandleStream::SetSize(int64_t newSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) RaiseWriteError(errno);
  // After truncation a position past the new end is moved back to it, as TMemoryStream::SetSize
  // does.
  if (Position() > newSize) Seek(newSize, soBeginning);
}

void THandleStream::Flush() {
  if (::fsync(FHandle) != 0) RaiseWriteError(errno);
}

// ---- TBits -------------------------------------------------------------------------------

void TBits::SetSize(int32_t newSize) {
  if (newSize < 0) newSize = 0;
  // The words round up: 65 bits take 2 words; new words start clear.
  FWords.resize((static_cast<size_t>(newSize) + 63) / 64, 0);
  // Bits beyond the new end must read as clear if the list grows again.
  if (newSize % 64 != 0 && !FWords.empty()) FWords.back() &= (uint64_t(1) << (newSize % 64)) - 1;
  FSize = newSize;
}

bool TBits::Bits(int32_t index) const {
  if (index < 0 || index >= FSize) return false;
  return (FWords[static_cast<size_t>(index) / 64] >> (index % 64)) & 1u;
}

void TBits::SetBits(int32_t index, bool value) {
  if (index < 0) return;
  // Writing past the end grows the list to index + 1; negative indexes are ignored.
  if (index >= FSize) SetSize(index + 1);
  uint64_t& w = FWords[static_cast<size_t>(index) / 64];
  const uint64_t bit = uint64_t(1) << (index % 64);
  w = value ? (w | bit) : (w & ~bit);
}

int32_t TBits::OpenBit() const {
  for (size_t i = 0; i < FWords.size(); ++i) {
    if (FWords[i] != ~uint64_t(0)) {
      // The complement turns the first clear bit into the lowest set bit, which ctz finds.
      const int32_t idx = static_cast<int32_t>(i * 64) + __builtin_ctzll(~FWords[i]);
      // Bits past FSize in the last word are clear, so a full list finds its first clear bit at or
      // beyond FSize; min reports it as FSize. Example: size 3, all set gives 3.
      return std::min(idx, FSize);
    }
  }
  return FSize;
}

}  // namespace vexa
