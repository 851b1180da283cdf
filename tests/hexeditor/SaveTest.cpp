// Saving against faults and unusual files: killed saves, failing renames, a full disk, a
// document too large for the copy, symbolic and hard links, owners, modes, extended attributes
// and ACLs, and folders the user cannot write to.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "hexeditor/Messages.h"
#include "platform/FileSaver.h"

using namespace vexa;
using namespace vexa::test;

namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

struct stat StatOf(const QString& path) {
  struct stat st {};
  ::stat(Encoded(path).constData(), &st);
  return st;
}

// The steps of the save seam: recorded, and at chosen ones a stop or a failure.
std::vector<std::string> gSteps;
std::string gStopAt;
std::map<std::string, int> gFail;

int RecordStep(const char* step) {
  gSteps.push_back(step);
  if (gStopAt == step) ::raise(SIGSTOP);
  const auto failure = gFail.find(step);
  return failure == gFail.end() ? 0 : failure->second;
}

struct StepHook {
  explicit StepHook(std::map<std::string, int> fail = {}) {
    gSteps.clear();
    gStopAt.clear();
    gFail = std::move(fail);
    SaveStepHook = RecordStep;
  }
  ~StepHook() { SaveStepHook = nullptr; }
};

// Runs a program; a missing one fails the test.
int RunTool(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted()) {
    ADD_FAILURE() << program.toStdString() << " is missing: run scripts/setup";
    return -1;
  }
  p.waitForFinished();
  if (output) *output = p.readAllStandardOutput() + p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The user the unprivileged cases run as: nobody when the tests run as root, else the user
// running them (who then is unprivileged already).
struct OtherUser {
  uid_t Uid;
  gid_t Gid;
  static OtherUser Get() {
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    const passwd* pw = ::getpwnam("nobody");
    return pw ? OtherUser{pw->pw_uid, pw->pw_gid} : OtherUser{65534, 65534};
  }
  // In a child process: become that user for good (what setpriv --reuid --regid --clear-groups
  // does).
  bool Become() const {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(Gid, Gid, Gid) == 0 && ::setresuid(Uid, Uid, Uid) == 0;
  }
};

}  // namespace

class SaveTest : public EditorTest {
protected:
  const QByteArray Old = Pattern(1 << 20);
  const QByteArray Tail = QByteArray(5000, 'n');
  const QByteArray New = char(0xEE) + Old.mid(1) + Tail;

  // Loads file (holding Old) and edits it into New, which is longer.
  void LoadAndChange(const QString& file) {
    Editor->LoadFromFile(file);
    Editor->SetByteAt(0, 0xEE);
    Editor->AppendBuffer(Tail.constData(), Tail.size(), "Append", false);
  }

  // Files of a folder of Dir, hidden ones included.
  QStringList FilesOf(const QString& folder) const {
    return QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
};

TEST_F(SaveTest, EveryStepOfASaveIsReachedInOrder) {
  const QString file = Path("data.bin");
  WriteFile(file, Old);
  LoadAndChange(file);
  StepHook hook;
  Editor->Save();
  EXPECT_EQ(gSteps, (std::vector<std::string>{"tmpfile", "open", "flushed", "commit", "rename", "done"}));
  EXPECT_EQ(ReadFile(file), New);
  EXPECT_EQ(ReadFile(file + ".bak"), Old);
}

TEST_F(SaveTest, KilledSaveLeavesTheOldOrTheNewFileAndNothingElse) {
  struct Case {
    const char* stopAt;  // a step of the save, or "progress" for the middle of the write
    bool newUnderName;
    bool backupMade;
  };
  const Case cases[] = {
      {"open", false, false},      // before anything is written
      {"progress", false, false},  // half of the data is written
      {"flushed", false, false},   // all of it is on the disk
      {"commit", false, true},     // the backup is made, the rename is next
      {"done", true, true},        // the rename is done
  };
  // Only unnamed temporary files vanish with a killed process; file systems without them get
  // a named one, which a kill leaves behind.
  const int probe = ::open(Encoded(Dir.path()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  const bool unnamedFiles = probe >= 0;
  if (probe >= 0) ::close(probe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    const QString file = Path("data.bin");
    QFile::remove(file + ".bak");
    WriteFile(file, Old);
    LoadAndChange(file);
    const ChildOutcome outcome = RunInChild([&] {
      StepHook hook;
      gStopAt = c.stopAt;
      Editor->OnProgress = [](TCustomKorHexEditor*, TKorHProgressKind, const QString&, uint8_t percent, bool&) {
        if (percent >= 50 && gStopAt == "progress") ::raise(SIGSTOP);
      };
      Editor->Save();
      return QStringLiteral("the save never stopped");
    });
    ASSERT_TRUE(outcome.Killed) << outcome.Report.toStdString();
    EXPECT_EQ(ReadFile(file), c.newUnderName ? New : Old);
    QStringList expected{"data.bin"};
    if (c.backupMade) {
      EXPECT_EQ(ReadFile(file + ".bak"), Old);
      expected << "data.bin.bak";
    }
    if (unnamedFiles) {
      EXPECT_EQ(FilesIn(), expected);
    } else {
      for (const QString& stray : FilesIn()) {
        if (!expected.contains(stray)) QFile::remove(Path(stray));
      }
    }
  }
  if (!unnamedFiles)
    GTEST_SKIP() << "the file system of " << Dir.path().toStdString()
                 << " has no unnamed temporary files: files left behind by a kill are not checked";
}

TEST_F(SaveTest, FailedRenameKeepsTheFileAsItWasAndLeavesNoTemporary) {
  // With unnamed temporary files, and with the named ones of file systems that lack them.
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    std::map<std::string, int> noUnnamedFiles;
    if (!unnamed) noUnnamedFiles["tmpfile"] = EOPNOTSUPP;
    const QString file = Path("data.bin");
    QFile::remove(file + ".bak");
    WriteFile(file, Old);
    LoadAndChange(file);
    {
      std::map<std::string, int> fail = noUnnamedFiles;
      fail["rename"] = EIO;
      StepHook hook(fail);
      EXPECT_EQ(MessageOf<EFCreateError>([&] { Editor->Save(); }),
                "Cannot create file \"" + file + "\". Input/output error");
    }
    EXPECT_EQ(ReadFile(file), Old);
    EXPECT_EQ(ReadFile(file + ".bak"), Old);
    EXPECT_EQ(FilesIn(), (QStringList{"data.bin", "data.bin.bak"}));
    EXPECT_TRUE(Editor->Modified());

    // The document is intact: the next save succeeds.
    {
      StepHook hook(noUnnamedFiles);
      Editor->Save();
    }
    EXPECT_EQ(ReadFile(file), New);
    EXPECT_EQ(FilesIn(), (QStringList{"data.bin", "data.bin.bak"}));
  }
}

TEST_F(SaveTest, DocumentTooLargeForTheCopyIsNeverReportedAsSaved) {
  // A buffer beyond 32-bit counts (reserved, never touched, so it costs no memory).
  const QString file = Path("data.bin");
  WriteFile(file, Pattern(100));
  Editor->LoadFromFile(file);
  try {
    Editor->DataStorage().SetSize((int64_t(1) << 31) + 100);
  } catch (const EOutOfMemory&) {
    GTEST_SKIP() << "2 GiB of address space cannot be had here; the case is not run";
  }
  Editor->SetModified(true);
  EXPECT_EQ(MessageOf<EWriteError>([&] { Editor->Save(); }), "Stream write error (File too large)");
  EXPECT_EQ(MessageOf<EWriteError>([&] { Editor->SaveToFile(Path("copy.bin"), false); }),
            "Stream write error (File too large)");
  Editor->DataStorage().SetSize(0);
  EXPECT_EQ(ReadFile(file), Pattern(100));
  EXPECT_EQ(FilesIn(), QStringList{"data.bin"});
}

TEST_F(SaveTest, SymbolicLinkStaysALinkAndItsTargetIsSaved) {
  ASSERT_TRUE(QDir(Dir.path()).mkpath("real"));
  ASSERT_TRUE(QDir(Dir.path()).mkpath("links"));
  const QString real = Path("real/data.bin");
  struct Case {
    const char* name;
    QString link;
    QByteArray points;  // what the link holds
  };
  const Case cases[] = {
      {"relative link in another folder", Path("links/data.bin"), "../real/data.bin"},
      {"absolute link", Path("links/abs.bin"), Encoded(real)},
      {"link to a link", Path("links/chain.bin"), "abs.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray link = Encoded(c.link);
    if (!QFileInfo(c.link).isSymLink()) {
      ASSERT_EQ(::symlink(c.points.constData(), link.constData()), 0);
    }
    QFile::remove(c.link + ".bak");
    WriteFile(real, Old);
    LoadAndChange(c.link);
    Editor->Save();
    EXPECT_TRUE(QFileInfo(c.link).isSymLink());
    char buf[4096];
    const ssize_t n = ::readlink(link.constData(), buf, sizeof buf);
    EXPECT_EQ(QByteArray(buf, int(std::max<ssize_t>(n, 0))), c.points);
    EXPECT_EQ(ReadFile(real), New);
    // The backup carries the name the document is bound to.
    EXPECT_FALSE(QFileInfo(c.link + ".bak").isSymLink());
    EXPECT_EQ(ReadFile(c.link + ".bak"), Old);
    EXPECT_EQ(FilesOf("real"), QStringList{"data.bin"});
  }
  EXPECT_EQ(FilesOf("links"),
            (QStringList{"abs.bin", "abs.bin.bak", "chain.bin", "chain.bin.bak", "data.bin", "data.bin.bak"}));

  // A link to a file that does not exist yet: the file is made, the link stays.
  const QString dangling = Path("links/new.bin");
  ASSERT_EQ(::symlink("../real/new.bin", Encoded(dangling).constData()), 0);
  Editor->SaveToFile(dangling, false);
  EXPECT_TRUE(QFileInfo(dangling).isSymLink());
  EXPECT_EQ(ReadFile(Path("real/new.bin")), New);
}

TEST_F(SaveTest, HardLinkedFileKeepsSharingItsContent) {
  const QString file = Path("data.bin");
  const QString other = Path("other.bin");
  WriteFile(file, Old);
  ASSERT_EQ(::link(Encoded(file).constData(), Encoded(other).constData()), 0);
  const ino_t inode = StatOf(file).st_ino;
  LoadAndChange(file);
  Editor->Save();
  EXPECT_EQ(StatOf(file).st_ino, inode);
  EXPECT_EQ(StatOf(other).st_ino, inode);
  EXPECT_EQ(ReadFile(other), New);
  EXPECT_EQ(ReadFile(file + ".bak"), Old);  // a copy: the file itself was overwritten
  EXPECT_NE(StatOf(file + ".bak").st_ino, inode);
  EXPECT_EQ(FilesIn(), (QStringList{"data.bin", "data.bin.bak", "other.bin"}));
}

TEST_F(SaveTest, SaveInPlaceThatFailsIsUndoneFromTheBackup) {
  const QString file = Path("data.bin");
  const QString other = Path("other.bin");
  WriteFile(file, Old);
  ASSERT_EQ(::link(Encoded(file).constData(), Encoded(other).constData()), 0);
  LoadAndChange(file);
  RecordProgress(/*cancelAt=*/5);  // part of the data is written by then
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->Save(); }), msgCancelled);
  EXPECT_EQ(ReadFile(other), Old);
  EXPECT_EQ(ReadFile(file + ".bak"), Old);
  EXPECT_EQ(StatOf(file).st_ino, StatOf(other).st_ino);
  EXPECT_TRUE(Editor->Modified());
  EXPECT_EQ(FilesIn(), (QStringList{"data.bin", "data.bin.bak", "other.bin"}));
}

TEST_F(SaveTest, OwnerGroupModeAttributesAndAclsAreKept) {
  // A folder whose default ACL a new file would take, and a file with an ACL of its own, an
  // extended attribute, a mode and (as root) another owner and group.
  const OtherUser user = OtherUser::Get();
  ASSERT_TRUE(QDir(Dir.path()).mkpath("acl"));
  const QString file = Path("acl/data.bin");
  WriteFile(file, Old);
  QByteArray out;
  const int rc = RunTool("setfacl", {"-d", "-m", "u::rwx,g::rwx,o::rwx,u:daemon:rwx", Path("acl")}, &out);
  if (rc != 0 && out.contains("Operation not supported"))
    GTEST_SKIP() << "this file system has no ACLs: " << out.toStdString();
  ASSERT_EQ(rc, 0) << out.toStdString();
  ASSERT_EQ(::chmod(Encoded(file).constData(), 0640), 0);
  ASSERT_EQ(RunTool("setfacl", {"-m", "u:bin:rw", file}, &out), 0) << out.toStdString();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Encoded(file).constData(), user.Uid, user.Gid), 0);
  }
  const bool userAttributes = ::setxattr(Encoded(file).constData(), "user.vexa", "kept", 4, 0) == 0;
  if (!userAttributes) {
    ASSERT_EQ(errno, ENOTSUP) << strerror(errno);
    std::cout << "[   NOTE   ] no user extended attributes on this file system: that check is not run\n";
  }

  const struct stat before = StatOf(file);
  QByteArray aclBefore;
  ASSERT_EQ(RunTool("getfacl", {"-cp", file}, &aclBefore), 0);
  LoadAndChange(file);
  Editor->Save();

  const struct stat after = StatOf(file);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file replaced the old one
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  QByteArray aclAfter;
  EXPECT_EQ(RunTool("getfacl", {"-cp", file}, &aclAfter), 0);
  EXPECT_EQ(aclAfter, aclBefore);
  if (userAttributes) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(Encoded(file).constData(), "user.vexa", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(ReadFile(file), New);
  EXPECT_EQ(ReadFile(file + ".bak"), Old);
  EXPECT_EQ(StatOf(file + ".bak").st_ino, before.st_ino);  // the old file itself
}

TEST_F(SaveTest, FullDiskFailsTheSaveAndKeepsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the full-disk case is not run";
  ASSERT_TRUE(QDir(Dir.path()).mkpath("small"));
  const QByteArray mountPoint = Encoded(Path("small"));
  if (::mount("vexa-test", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "); the full-disk case is not run";
  struct Unmount {
    QByteArray point;
    ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
  } unmount{mountPoint};

  // A new file for the whole document does not fit beside the old one.
  const QByteArray old(600 << 10, 'o');
  const QString file = Path("small/data.bin");
  WriteFile(file, old);
  Editor->LoadFromFile(file);
  Editor->SetByteAt(0, 'n');
  Editor->SetModified(true);
  EXPECT_EQ(MessageOf<EWriteError>([&] { Editor->Save(); }), "Stream write error (No space left on device)");
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(FilesOf("small"), QStringList{"data.bin"});
  EXPECT_TRUE(Editor->Modified());

  // Overwritten in place (the file has a second link): the backup copy fits, the grown
  // document does not; nothing of it is written.
  const QByteArray small(300 << 10, 's');
  WriteFile(file, small);
  ASSERT_EQ(::link(Encoded(file).constData(), Encoded(Path("small/other.bin")).constData()), 0);
  Editor->LoadFromFile(file);
  const QByteArray more(500 << 10, 'm');
  Editor->AppendBuffer(more.constData(), more.size(), "Append", false);
  EXPECT_EQ(MessageOf<EWriteError>([&] { Editor->Save(); }), "Stream write error (No space left on device)");
  EXPECT_EQ(ReadFile(file), small);
  EXPECT_EQ(ReadFile(Path("small/other.bin")), small);
  EXPECT_EQ(ReadFile(file + ".bak"), small);
  EXPECT_EQ(FilesOf("small"), (QStringList{"data.bin", "data.bin.bak", "other.bin"}));
}

TEST_F(SaveTest, WritableFileInAFolderTheUserCannotWriteTo) {
  // The folder belongs to root (or, run unprivileged, loses its write permission); the file
  // belongs to the user, who can write it.
  const OtherUser user = OtherUser::Get();
  ASSERT_EQ(::chmod(Encoded(Dir.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(Dir.path()).mkpath("closed"));
  const QString file = Path("closed/data.bin");
  WriteFile(file, Pattern(1000));
  ASSERT_EQ(::chown(Encoded(file).constData(), user.Uid, user.Gid), 0);
  ASSERT_EQ(::chmod(Encoded(Path("closed")).constData(), 0555), 0);

  const ChildOutcome outcome = RunInChild([&]() -> QString {
    if (!user.Become()) return "cannot become the other user";
    QStringList failures;
    auto expect = [&](bool ok, const QString& what) {
      if (!ok) failures << what;
    };
    Editor->LoadFromFile(file);
    expect(!Editor->FileIsReadOnly(), "the file loads read-only");

    // No backup due (nothing recorded as changed): saved in place.
    Editor->SetByteAt(0, 'a');
    Editor->SetModified(false);
    Editor->Save();
    expect(ReadFile(file).startsWith('a'), "unmodified document not saved");

    // A backup due that cannot be made there: the save stops, naming it and the reason.
    Editor->SetByteAt(0, 'b');
    Editor->SetModified(true);
    const QString message = MessageOf<EKorHexEditor>([&] { Editor->Save(); });
    expect(message == "Cannot create backup " + file + ".bak. (Permission denied)", "message: " + message);
    expect(ReadFile(file).startsWith('a'), "written although the backup failed");

    // Without backups: saved in place.
    Editor->SetCreateBackup(false);
    Editor->Save();
    expect(ReadFile(file).startsWith('b'), "modified document not saved without a backup");
    expect(!Editor->Modified(), "still modified after the save");

    // A new file cannot be made there at all.
    const QString fresh = Path("closed/new.bin");
    const QString created = MessageOf<EFCreateError>([&] { Editor->SaveToFile(fresh, false); });
    expect(created == "Cannot create file \"" + fresh + "\". Permission denied", "new file: " + created);
    return failures.join("; ");
  });
  ::chmod(Encoded(Path("closed")).constData(), 0755);  // so that the folder can be removed
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Report, "");
  QByteArray expected = Pattern(1000);
  expected[0] = 'b';
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(StatOf(file).st_uid, user.Uid);
  EXPECT_EQ(FilesOf("closed"), QStringList{"data.bin"});
}

TEST_F(SaveTest, FileOfAnotherUserKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root; the case is not run";
  // The user's own folder holds a file of root's that the user may write.
  const OtherUser user = OtherUser::Get();
  ASSERT_EQ(::chmod(Encoded(Dir.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(Dir.path()).mkpath("mine"));
  ASSERT_EQ(::chown(Encoded(Path("mine")).constData(), user.Uid, user.Gid), 0);
  const QString file = Path("mine/data.bin");
  WriteFile(file, Old);
  ASSERT_EQ(::chmod(Encoded(file).constData(), 0666), 0);

  const ChildOutcome outcome = RunInChild([&]() -> QString {
    if (!user.Become()) return "cannot become the other user";
    LoadAndChange(file);
    Editor->Save();
    return Editor->Modified() ? "still modified" : "";
  });
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Report, "");
  EXPECT_EQ(ReadFile(file), New);
  EXPECT_EQ(StatOf(file).st_uid, 0u);
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0666u);
  EXPECT_EQ(ReadFile(file + ".bak"), Old);
  EXPECT_EQ(FilesOf("mine"), (QStringList{"data.bin", "data.bin.bak"}));
}
