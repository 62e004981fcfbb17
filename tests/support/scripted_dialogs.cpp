#include "scripted_dialogs.h"

QStringList ScriptedDialogs::open_files(QWidget*, const tovra::FileRequest& request) {
  requests << request;
  return open_answers.isEmpty() ? QStringList() : open_answers.takeFirst();
}

QString ScriptedDialogs::save_file(QWidget*, const tovra::FileRequest& request) {
  requests << request;
  return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
}

std::optional<int> ScriptedDialogs::number(QWidget*, const tovra::NumberRequest& request) {
  number_requests << request;
  return number_answers.isEmpty() ? std::optional<int>(request.value) : number_answers.takeFirst();
}

void ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption,
                              tovra::MessageIcon icon) {
  messages << ShownMessage{text, caption, icon, open_progress > 0};
}

namespace {

class ScriptedProgress final : public tovra::Progress {
 public:
  explicit ScriptedProgress(ScriptedDialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.open_progress; }
  ~ScriptedProgress() override { --dialogs_.open_progress; }
  bool report(int done, const QString& text) override {
    if (dialogs_.progress_texts.isEmpty() || dialogs_.progress_texts.last() != text)
      dialogs_.progress_texts << text;
    return dialogs_.cancel_at < 0 || done < dialogs_.cancel_at;
  }

 private:
  ScriptedDialogs& dialogs_;
};

}  // namespace

std::unique_ptr<tovra::Progress> ScriptedDialogs::progress(QWidget*, const QString&, int) {
  return std::make_unique<ScriptedProgress>(*this);
}
