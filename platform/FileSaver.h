#pragma once
// Writing a whole file so that neither a failure nor a killed process leaves it half written.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <sys/stat.h>

#include "platform/Classes.h"

namespace vexa {

// How a save reaches its file; TFileSaver's constructor chooses (FileSaver.cpp says when).
enum TSaveRoute {
  srReplace,  // a new file in the target's folder takes the target's name once it is complete
  srInPlace,  // the target itself is overwritten
};

// Writes one file whole:
//
//   TFileSaver saver(name);          // follows links, chooses the route, opens what is written
//   saver.Reserve(size);             // a full disk fails here, before anything is written
//   ... write size bytes to saver.Stream() ...
//   saver.Finish(size);              // checks the count, cuts the file there, flushes it
//   saver.Commit();                  // the new file takes the name
//
// Every step raises on failure (EFCreateError with the file name and the system's reason,
// EWriteError for writing), with the last error set to the system's code. A saver destroyed
// before Commit leaves the file as it was: a new file is discarded, and an overwrite in place
// is undone from the copy given to SetRestoreCopy.
class TFileSaver {
public:
  explicit TFileSaver(const QString& fileName);
  ~TFileSaver();
  TFileSaver(const TFileSaver&) = delete;
  TFileSaver& operator=(const TFileSaver&) = delete;

  TSaveRoute Route() const { return FRoute; }
  // The file the data goes to: the name with symbolic links followed.
  const QString& Target() const { return FTarget; }
  bool TargetExists() const { return FTargetExists; }

  void Reserve(int64_t size);
  // Where the data goes, positioned at the start.
  THandleStream& Stream();
  void Finish(int64_t size);
  void Commit();
  // srInPlace: a complete copy of the previous content, written back should the save not
  // complete.
  void SetRestoreCopy(const QString& copy) { FRestoreCopy = QFile::encodeName(copy); }

private:
  friend bool CopyFile(const QString& existing, const QString& newName);

  int MakeTemporary();
  void DropTemporary();
  int LinkTemporary();
  void OpenInPlace();
  bool TakeAttributes(const QByteArray& from, const struct stat& st, bool strict);
  void Restore() noexcept;

  QString FFileName;
  QString FTarget;
  QByteArray FPath;    // the target, encoded
  QByteArray FFolder;  // its folder
  struct stat FOld {};
  bool FTargetExists = false;
  TSaveRoute FRoute = srReplace;
  int FHandle = -1;
  std::unique_ptr<THandleStream> FStream;
  QByteArray FTempPath;  // the new file's name while it has one but is not in place yet
  QByteArray FRestoreCopy;
  bool FWritten = false;
  bool FCommitted = false;
};

// A copy of a file under newName (replacing a file of that name), with the file's mode and,
// where they can be given, its owner, group and extended attributes. The copy appears
// complete or not at all. False and the last error on failure.
bool CopyFile(const QString& existing, const QString& newName);

// Test seam: when set, called at the named steps of every save: "tmpfile" (before the unnamed
// temporary file is made), "open" (the file is ready, nothing is written), "flushed" (the data
// is on the disk), "commit" (before the new file takes the name), "rename" (the new file has
// its temporary name) and "done". A nonzero result at "tmpfile" acts as a file system without
// unnamed temporary files, at "rename" as a rename failing with that error code; at the other
// steps it is ignored.
using TSaveStepHook = int (*)(const char* step);
extern TSaveStepHook SaveStepHook;

}  // namespace vexa
