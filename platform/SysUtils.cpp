/*
 * Fills printf-style placeholders from a typed argument list, keeps a per-thread last error code
 * that the file helpers set from errno when a system call fails, turns such codes into message
 * text, and splits slash-separated paths. Callers test a helper's false result, then read
 * GetLastError and pass it to SysErrorMessage.
 */
#include "platform/SysUtils.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

// Scans fmt one character at a time and consumes one argument per recognised placeholder:
// Format("%d of %s", {3, QString("x")}) gives "3 of x", while "%q" and a trailing lone "%" are
// copied as they stand.
QString Format(const QString& fmt, std::initializer_list<FormatArg> args) {
  QString out;
  out.reserve(fmt.size() + 32);
  auto next = args.begin();
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar c = fmt[i];
    if (c != QLatin1Char('%') || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    const QChar conversion = fmt[i + 1];
    if (conversion == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    if (conversion != QLatin1Char('d') && conversion != QLatin1Char('u') && conversion != QLatin1Char('x') &&
        conversion != QLatin1Char('X') && conversion != QLatin1Char('s')) {
      out += c;
      continue;
    }
    ++i;
    if (next == args.end()) {
      out += QLatin1Char('%');
      out += conversion;
      continue;
    }
    const FormatArg& arg = *next++;
    // A text argument is inserted as it is whatever the conversion letter, so %d given a QString
    // prints the text.
    if (const auto* text = std::get_if<QString>(&arg)) {
      out += *text;
      continue;
    }
    const long long n = std::get<long long>(arg);
    // An integer prints in decimal under %s and %d; under %u its bits are read as unsigned, so -1
    // gives 18446744073709551615.
    if (conversion == QLatin1Char('s') || conversion == QLatin1Char('d')) {
      out += QString::number(n);
    } else if (conversion == QLatin1Char('u')) {
      out += QString::number(static_cast<unsigned long long>(n));
    } else {
      // %x of a negative 32-bit value prints its two's complement, as the message tables expect.
      const unsigned long long u =
          (n < 0 && n >= INT32_MIN) ? static_cast<uint32_t>(n) : static_cast<unsigned long long>(n);
      // Hexadecimal placeholders print upper-case digits, as the message tables expect.
      out += QString::number(u, 16).toUpper();
    }
  }
  return out;
}

namespace {
// Each thread has its own slot, so one thread's failing call never overwrites another thread's
// code.
thread_local int tLastError = 0;
}

int GetLastError() { return tLastError; }
void SetLastError(int code) { tLastError = code; }

QString SysErrorMessage(int code) {
  if (code == ERROR_NOT_REGULAR_FILE) return QStringLiteral("Not a regular file");
  if (code == ERROR_SHARING_VIOLATION) return QStringLiteral("The file is in use by another program");
  char buf[256];
  // GNU strerror_r returns the message pointer (which may not be buf).
  const char* msg = strerror_r(code, buf, sizeof buf);
  return QString::fromLocal8Bit(msg);
}

bool FileExists(const QString& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; when stat succeeds on a
  // directory or other non-regular entry the result is false and the last error stays as it was.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    SetLastError(errno);
    return false;
  }
  return S_ISREG(st.st_mode);
}

bool DeleteFile(const QString& path) {
  if (::unlink(QFile::encodeName(path).constData()) != 0) {
    SetLastError(errno);
    return false;
  }
  return true;
}

bool RenameFile(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    SetLastError(errno);
    return false;
  }
  return true;
}

bool CreateHardLink(const QString& newName, const QString& existing) {
  if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) != 0) {
    SetLastError(errno);
    return false;
  }
  return true;
}

// "/a/b.txt" gives "b.txt"; a path with no slash is returned whole.
QString ExtractFileName(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

// "/a/b.txt" gives "/a/"; a path with no slash gives an empty string.
QString ExtractFilePath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace vexa
