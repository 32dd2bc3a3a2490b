#pragma once
// Stand-in for the scripting file-system object: existence tests, deletion and
// folder creation on native paths.
#include <QString>

class FileSystemObject {
 public:
  bool FileExists(const QString& path) const;
  bool FolderExists(const QString& path) const;
  bool CreateFolder(const QString& path) const;  // the last level only
  bool DeleteFile(const QString& path) const;
};
