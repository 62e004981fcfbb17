#pragma once
// Loading several image files for the set: decoded on every core, added in the files' order, with a
// progress box when the load takes a while.

#include <QStringList>
#include <functional>
#include <memory>

#include "imaging/picture.h"

class QWidget;

// Reads the files of `paths` in parallel and hands the picture of file i to `use(i, picture)` on
// this thread, strictly in the order of `paths`.  A load that lasts more than about half a second
// shows a progress box ("Loading 7 of 40: name") parented to `parent`, and the window keeps
// painting meanwhile.  A file that cannot be loaded ends the load once the files before it have
// been used: its failure is thrown, and nothing after it is used.  Returns false when the user
// cancels: the files used so far stay used.  `held` (the canvas) keeps showing what it showed
// until the load ends, so that no picture of the load is scaled for the display only to be
// replaced by the next.
bool load_in_order(QWidget* parent, QWidget* held, const QStringList& paths,
                   const std::function<void(int, std::unique_ptr<tovra::Picture>)>& use);
