#pragma once
// The bytes of a whole image file.  A regular file is mapped read-only rather than read: its pages
// come from the system's file cache without being copied into fresh memory, which costs several
// times more on these machines, and pages that are only kept for saving the file again can be
// handed back to the cache once decoded.  A mapped file that another program cuts short while it
// is mapped reads as zeros from there on instead of ending the program.

#include <QByteArray>
#include <QString>
#include <memory>

namespace tovra {

struct FileBytes {
  // The file's bytes: a view of the mapping (valid while `mapping` lives), or bytes read.
  QByteArray bytes;
  // Keeps the mapping; null when the file was read into memory.
  std::shared_ptr<const void> mapping;

  // Gives the mapped pages back to the file cache: the bytes stay readable, and are brought back
  // from the file when next read.  Does nothing for bytes read into memory.
  void release_pages() const;
  // Whether `pointer` lies within the bytes.
  bool holds(const void* pointer) const;
};

// Maps `path`, or reads it when it cannot be mapped (not a regular file, an empty one).  Throws
// PictureError naming the file when it cannot be opened or read.
FileBytes read_file_bytes(const QString& path);

}  // namespace tovra
