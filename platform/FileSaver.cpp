#include "platform/FileSaver.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/ScopeExit.h"

namespace vexa {

TSaveStepHook SaveStepHook = nullptr;

namespace {

int Step(const char* name) { return SaveStepHook ? SaveStepHook(name) : 0; }

[[noreturn]] void RaiseCreateError(const QString& fileName, int code) {
  SetLastError(code);
  throw EFCreateError(Format(SFCreateErrorEx, {fileName, SysErrorMessage(code)}));
}

// The file a path names: symbolic links in its last component are followed, a chain of them
// too, and a link to a file that does not exist yet names the file to create. The folders on
// the way stay as written.
QByteArray FollowLinks(QByteArray path) {
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    if (n < 0 || n == ssize_t(sizeof buf)) return path;
    QByteArray link(buf, n);
    if (!link.startsWith('/')) link.prepend(path.left(path.lastIndexOf('/') + 1));
    path = link;
  }
  return path;  // a loop of links: the next system call reports it
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A hidden name beside the target for the new file: ".NAME.vexa-" and six random characters.
QByteArray TemporaryName(const QByteArray& folder, const QByteArray& target, bool pattern) {
  QByteArray base = target.mid(target.lastIndexOf('/') + 1).left(200);  // stays within NAME_MAX
  QByteArray tail = "XXXXXX";
  if (!pattern) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char& c : tail) c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
  }
  return folder + "/." + base + ".vexa-" + tail;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Copies everything from one file to another, both from their start; 0 or the error code.
int CopyContent(int from, int to) {
  off_t in = 0, out = 0;
  for (;;) {  // in the kernel, sharing the blocks where the file system can
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(1) << 30, 0);
    if (n == 0) return 0;
    if (n > 0 || errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
  std::vector<char> buf(size_t(1) << 20);
  for (;;) {
    const ssize_t n = ::pread(from, buf.data(), buf.size(), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buf.data() + done, size_t(n - done), out);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
      out += w;
    }
    in += n;
  }
}

// The names of a file's extended attributes; nothing when the file system has none.
template <class List>
std::optional<std::vector<QByteArray>> AttributeNames(List list) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<QByteArray>{};
      return std::nullopt;
    }
    QByteArray names(size, '\0');
    const ssize_t got = list(names.data(), names.size());
    if (got < 0 && errno == ERANGE) continue;  // the list grew meanwhile
    if (got < 0) return std::nullopt;
    std::vector<QByteArray> out;
    for (const QByteArray& name : names.left(got).split('\0'))
      if (!name.isEmpty()) out.push_back(name);
    return out;
  }
}

// Gives the file `to` exactly the extended attributes of the file at `from`: ACLs (kept as
// system.posix_acl_*), user attributes, security labels, file capabilities. An attribute the
// new file received from its folder (a default ACL) but the old one lacks is removed.
bool CopyExtendedAttributes(const QByteArray& from, int to) {
  const auto wanted = AttributeNames([&](char* b, size_t n) { return ::listxattr(from.constData(), b, n); });
  if (!wanted) return false;
  for (const QByteArray& name : *wanted) {
    QByteArray value;
    ssize_t got;
    do {
      const ssize_t size = ::getxattr(from.constData(), name.constData(), nullptr, 0);
      if (size < 0) return false;
      value.resize(size);
      got = ::getxattr(from.constData(), name.constData(), value.data(), value.size());
    } while (got < 0 && errno == ERANGE);
    if (got < 0 || ::fsetxattr(to, name.constData(), value.constData(), size_t(got), 0) != 0) return false;
  }
  const auto present = AttributeNames([&](char* b, size_t n) { return ::flistxattr(to, b, n); });
  if (!present) return false;
  for (const QByteArray& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(to, name.constData()) != 0)
      return false;
  }
  return true;
}

}  // namespace

// ---- choosing the route ---------------------------------------------------------------------

TFileSaver::TFileSaver(const QString& fileName) : FFileName(fileName) {
  FPath = FollowLinks(QFile::encodeName(fileName));
  FTarget = QFile::decodeName(FPath);
  FFolder = FolderOf(FPath);
  if (::stat(FPath.constData(), &FOld) == 0) {
    if (!S_ISREG(FOld.st_mode)) RaiseCreateError(fileName, S_ISDIR(FOld.st_mode) ? EISDIR : ERROR_NOT_REGULAR_FILE);
    // A file without any write permission bit is read-only, even for the superuser.
    if ((FOld.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, FPath.constData(), W_OK, AT_EACCESS) != 0)
      RaiseCreateError(fileName, (FOld.st_mode & 0222) == 0 ? EACCES : errno);
    FTargetExists = true;
  } else if (errno != ENOENT) {
    RaiseCreateError(fileName, errno);
  }

  // The one decision of which way a save takes.
  //
  // Replace: the data goes to a new file in the target's folder: an unnamed one (O_TMPFILE),
  //   or a hidden named one where the file system has no unnamed files. Only when it is
  //   complete and on the disk does it get a name, and a rename puts it over the target in
  //   one step: at every moment the name holds the whole old file or the whole new one, and a
  //   killed save leaves nothing behind. Taken for a new file, and for an existing one when
  //   the new file can be all that the old one was: the folder can be written, the file has no
  //   other hard links (they would keep the old content), and the new file takes the old one's
  //   owner, group, mode and extended attributes (ACLs among them).
  // In place: the target itself is overwritten, so its inode, links, owner, group, mode and
  //   attributes all stay. Taken when the file has other hard links, when its folder cannot be
  //   written (EACCES, EPERM, EROFS), when a new file cannot take its owner or group (a file of
  //   another user, or of a group the user is not in) or one of its attributes (a security
  //   label, file capabilities). The caller makes a copy of the old content before anything
  //   is written and hands it to SetRestoreCopy; a save that fails is undone from it.
  //
  // Symbolic links are followed first, so a link stays a link and its target is saved.
  if (FTargetExists && FOld.st_nlink > 1) {
    OpenInPlace();
    return;
  }
  const int made = MakeTemporary();
  if (made == 0 && (!FTargetExists || TakeAttributes(FPath, FOld, true))) {
    FStream = std::make_unique<THandleStream>(FHandle);
    Step("open");
    return;
  }
  DropTemporary();
  const bool folderClosed = made == EACCES || made == EPERM || made == EROFS;
  if (!FTargetExists || (made != 0 && !folderClosed)) RaiseCreateError(fileName, made);
  OpenInPlace();
}

TFileSaver::~TFileSaver() {
  if (!FCommitted) {
    if (!FTempPath.isEmpty()) ::unlink(FTempPath.constData());
    if (FRoute == srInPlace && FWritten && !FRestoreCopy.isEmpty()) Restore();
  }
  FStream.reset();
  if (FHandle >= 0) ::close(FHandle);
}

// The new file for the replace route; 0 or the error code.
int TFileSaver::MakeTemporary() {
  int err = Step("tmpfile");
  if (err == 0) {
    // Created as any new file would be (the process's mask and the folder's default ACL
    // apply); a file that replaces another takes that one's attributes next.
    FHandle = ::open(FFolder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (FHandle >= 0) return 0;
    err = errno;
  }
  // What file systems without unnamed temporary files answer.
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) return err;
  QByteArray pattern = TemporaryName(FFolder, FPath, true);
  FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (FHandle < 0) return errno;
  FTempPath = pattern;
  if (!FTargetExists) ::fchmod(FHandle, 0666 & ~CurrentUmask());
  return 0;
}

void TFileSaver::DropTemporary() {
  if (!FTempPath.isEmpty()) ::unlink(FTempPath.constData());
  FTempPath.clear();
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

void TFileSaver::OpenInPlace() {
  FRoute = srInPlace;
  FHandle = FileOpen(FTarget, fmOpenWrite | fmShareDenyNone);
  if (FHandle < 0) RaiseCreateError(FFileName, GetLastError());
  FStream = std::make_unique<THandleStream>(FHandle);
  Step("open");
}

// Gives the new file the owner, group, mode and extended attributes of the file at `from`.
// Strict: false as soon as one of them cannot be given. Otherwise as many as can be (the
// mode always).
bool TFileSaver::TakeAttributes(const QByteArray& from, const struct stat& st, bool strict) {
  struct stat now {};
  if (::fstat(FHandle, &now) != 0) return false;
  // The owner first: changing it clears set-ID bits and file capabilities, which follow.
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(FHandle, st.st_uid, st.st_gid) != 0 && strict)
    return false;
  if (::fchmod(FHandle, st.st_mode & 07777) != 0) return false;
  return CopyExtendedAttributes(from, FHandle) || !strict;
}

// ---- writing --------------------------------------------------------------------------------

void TFileSaver::Reserve(int64_t size) {
  if (size <= 0) return;
  // In place the file keeps its length until Finish cuts it; a new file may take it now.
  if (::fallocate(FHandle, FRoute == srInPlace ? FALLOC_FL_KEEP_SIZE : 0, 0, size) == 0) return;
  const int err = errno;
  if (err != ENOSPC && err != EDQUOT && err != EFBIG) return;  // no such call here: the writes will tell
  // In place, cutting the file at its length frees what a failed reservation took beyond it.
  if (FRoute == srInPlace && ::ftruncate(FHandle, FOld.st_size) != 0) {
  }
  RaiseWriteError(err);
}

THandleStream& TFileSaver::Stream() {
  FWritten = true;
  return *FStream;
}

void TFileSaver::Finish(int64_t size) {
  // A save never counts as done with fewer bytes on the disk than the document holds.
  if (FStream->Position() != size) throw EWriteError(QStringLiteral("Stream write error"));
  FStream->SetSize(size);
  FStream->Flush();
  Step("flushed");
}

// 0 or the error code.
int TFileSaver::LinkTemporary() {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(FHandle);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = TemporaryName(FFolder, FPath, false);
    int rc = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno == ENOENT)  // no /proc: the privileged way
      rc = ::linkat(FHandle, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
    if (rc == 0) {
      FTempPath = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void TFileSaver::Commit() {
  Step("commit");
  if (FRoute == srReplace) {
    // The name comes last and the rename right after it: a kill between the two is the only
    // moment that leaves the (complete) new file behind under its temporary name.
    if (FTempPath.isEmpty()) {
      if (const int err = LinkTemporary()) RaiseCreateError(FFileName, err);
    }
    int err = Step("rename");
    if (err == 0 && ::rename(FTempPath.constData(), FPath.constData()) != 0) err = errno;
    if (err != 0) RaiseCreateError(FFileName, err);  // the destructor removes the new file
    FTempPath.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  FCommitted = true;
  Step("done");
}

void TFileSaver::Restore() noexcept {
  const int from = ::open(FRestoreCopy.constData(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return;
  struct stat st {};
  if (::fstat(from, &st) == 0 && CopyContent(from, FHandle) == 0 && ::ftruncate(FHandle, st.st_size) == 0)
    ::fsync(FHandle);
  ::close(from);
}

// ---- copies ---------------------------------------------------------------------------------

bool CopyFile(const QString& existing, const QString& newName) {
  const QByteArray from = QFile::encodeName(existing);
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(errno);
    return false;
  }
  const TScopeExit closeInput([in] { ::close(in); });
  try {
    struct stat st {};
    if (::fstat(in, &st) != 0) RaiseWriteError(errno);
    TFileSaver copy(newName);
    copy.TakeAttributes(from, st, false);
    copy.Reserve(st.st_size);
    THandleStream& out = copy.Stream();
    if (const int err = CopyContent(in, copy.FHandle)) RaiseWriteError(err);
    out.Seek(st.st_size, soBeginning);
    copy.Finish(st.st_size);
    copy.Commit();
    return true;
  } catch (const Exception&) {
    return false;  // the last error says why
  }
}

}  // namespace vexa
