#include "widgets/dialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>

#include "widgets/picture_preview.h"

namespace tovra {

namespace {

class SilentProgress final : public Progress {
 public:
  bool report(int, const QString&) override { return true; }
};

class QtProgress final : public Progress {
 public:
  QtProgress(QWidget* parent, const QString& title, int steps) : dialog_(parent) {
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
    dialog_.setRange(0, steps);
    dialog_.setMinimumDuration(500);
    dialog_.setValue(0);  // starts the half second after which the box shows
  }

  bool report(int done, const QString& text) override {
    if (dialog_.labelText() != text) dialog_.setLabelText(text);
    if (dialog_.value() != done) dialog_.setValue(done);
    // Until the box shows, input waits, so that nothing can change the set under the operation;
    // once it shows it is modal and the window is out of reach.
    QCoreApplication::processEvents(dialog_.isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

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

  std::optional<int> number(QWidget* parent, const NumberRequest& request) override {
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setIntRange(request.minimum, request.maximum);
    dialog.setIntValue(request.value);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.intValue();
  }

  std::optional<QStringList> fields(QWidget* parent, const FieldsRequest& request) override {
    QDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    auto* form = new QFormLayout(&dialog);
    if (!request.text.isEmpty()) {
      auto* text = new QLabel(request.text, &dialog);
      text->setWordWrap(true);
      form->addRow(text);
    }
    QList<QLineEdit*> edits;
    for (int i = 0; i < request.labels.size(); ++i) {
      edits.append(new QLineEdit(request.values.value(i), &dialog));
      form->addRow(request.labels[i], edits.back());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList values;
    for (const QLineEdit* edit : edits) values << edit->text();
    return values;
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

  std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, int steps) override {
    return std::make_unique<QtProgress>(parent, title, steps);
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

std::unique_ptr<Progress> UserDialogs::progress(QWidget*, const QString&, int) {
  return std::make_unique<SilentProgress>();
}

std::optional<int> UserDialogs::number(QWidget*, const NumberRequest& request) {
  return request.value;
}

std::optional<QStringList> UserDialogs::fields(QWidget*, const FieldsRequest& request) {
  return request.values;
}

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
