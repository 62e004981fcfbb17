#pragma once
// Names the files subsystem derives: the image directory rebuilt from an alignment file's own
// name, the name proposed for a new alignment file, and the numbered names of an export.

#include <QString>
#include <QStringList>

// The directory of the alignment file `file_name`, with its trailing '/': where the images of
// a set moved together with its alignment file are found.  A relative name is taken against
// `current_dir`, the same directory against which the file itself was opened.
QString image_dir_from_file_name(const QString& file_name, const QString& current_dir);

// The name under which an alignment file whose "path" is `path` records the image `name` of the
// directory `image_dir` (both directories with their trailing '/'): the bare name for an image in
// `path` itself, otherwise its path relative to `path` ("../night1/m31.fits"), so that a set moved
// together with its folders opens again; a full path when there is no `path` to be relative to.
QString stored_image_name(const QString& path, const QString& image_dir, const QString& name);

// The file that an alignment file's image name `name` stands for, its images being in `dir`: a
// full path as it stands, anything else (a bare name, a path relative to `dir`) within `dir`.
QString image_path_for_name(const QString& dir, const QString& name);

// The name proposed for an alignment file: the image name `image_name` cut before its first
// "." ("m31.2003.bmp" gives "m31"; a name without a dot stays whole).
QString proposed_file_name(const QString& image_name);

// The `count` names of an export to `chosen`, for list entries 0 to count - 1.  The chosen name
// is split at the first "." of its file-name part (a dot in a directory name does not split it)
// into a base and an extension; a name without a dot takes `default_extension`.  Name k is the
// base, "-", k zero-padded to the number of digits of `count`, "." and the extension.
QStringList export_file_names(const QString& chosen, int count, const QString& default_extension);

// The first of `targets` that is the very file of one of `pictures`: the same file by device and
// inode, so that another spelling of its path, a symbolic link or a hard link to it counts too.
// Empty when none is; a name that does not exist is no picture.
QString first_picture_among(const QStringList& targets, const QStringList& pictures);
