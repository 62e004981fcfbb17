#pragma once
// A small preview of the picture file under the cursor, added to a Qt file dialog.

class QFileDialog;

namespace tovra {

void attach_picture_preview(QFileDialog& dialog);

}  // namespace tovra
