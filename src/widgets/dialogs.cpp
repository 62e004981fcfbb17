#include "widgets/dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "widgets/picture_preview.h"

namespace tovra {

namespace {

class QtDialogs final : public UserDialogs {
 public:
  QStringList open_files(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent);
    configure(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (request.preview) attach_picture_preview(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
  }

  QString save_file(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent);
    configure(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
    // Last, once the filter and the mode are set, so that neither replaces the proposed name.
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
    if (request.preview) attach_picture_preview(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
  }

  void message(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) override {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    switch (icon) {
      case MessageIcon::stop:
        box.setIcon(QMessageBox::Critical);
        break;
      case MessageIcon::warning:
        box.setIcon(QMessageBox::Warning);
        break;
      case MessageIcon::information:
        box.setIcon(QMessageBox::Information);
        break;
      case MessageIcon::none:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.exec();
  }

 private:
  static void configure(QFileDialog& dialog, const FileRequest& request) {
    // The Qt dialog, not the desktop's: it takes the preview pane and behaves the same everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    dialog.setDirectory(request.initial_dir);
    dialog.setDefaultSuffix(request.default_suffix);
    // The labels are shown as they stand; the patterns Qt needs are appended but not shown.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilter(qt_filter(request.filter));
    dialog.setSizeGripEnabled(true);
  }
};

QtDialogs qt_dialogs;
UserDialogs* current = &qt_dialogs;

}  // namespace

UserDialogs& dialogs() {
  return *current;
}

void set_dialogs(UserDialogs* replacement) {
  current = replacement ? replacement : &qt_dialogs;
}

QString qt_filter(const QString& bar_filter) {
  const QStringList parts = bar_filter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& label = parts[i];
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    filters << QString("%1 (%2)").arg(label, patterns);
  }
  return filters.join(";;");
}

}  // namespace tovra
