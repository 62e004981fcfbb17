#include "tovra/headless_export.h"

#include <cstdio>
#include <exception>

#include "main/tovra_form.h"
#include "widgets/dialogs.h"

namespace tovra {

namespace {

// The window's messages, written to the error output instead of shown in a box.
class ConsoleMessages final : public UserDialogs {
 public:
  ConsoleMessages() { set_dialogs(this); }
  ~ConsoleMessages() override { set_dialogs(nullptr); }
  QStringList open_files(QWidget*, const FileRequest&) override { return {}; }
  QString save_file(QWidget*, const FileRequest&) override { return {}; }
  void message(QWidget*, const QString& text, const QString&, MessageIcon) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    shown = true;
  }
  bool shown = false;
};

}  // namespace

int export_alignment_file(const QString& export_name, const QString& alignment_file) {
  ConsoleMessages messages;
  try {
    Ttovra_form form;  // never shown: only its reading, cutting and export are used
    form.read_file(alignment_file);
    form.finish_loading();
    if (messages.shown) return 1;
    if (form.set.image_count == 0) {
      std::fprintf(stderr, "%s names no images to export.\n", qPrintable(alignment_file));
      return 1;
    }
    for (const QString& name : form.export_images(export_name)) std::printf("%s\n", qPrintable(name));
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}

int report_alignment_file(const QString& report_name, const QString& alignment_file) {
  ConsoleMessages messages;
  try {
    Ttovra_form form;  // never shown: only its reading and its report are used
    form.read_file(alignment_file);
    form.finish_loading();
    if (messages.shown) return 1;
    form.write_report(report_name);
    std::printf("%s\n", qPrintable(report_name));
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}

}  // namespace tovra
