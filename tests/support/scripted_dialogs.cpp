#include "scripted_dialogs.h"

QStringList ScriptedDialogs::open_files(QWidget*, const tovra::FileRequest& request) {
  requests << request;
  return open_answers.isEmpty() ? QStringList() : open_answers.takeFirst();
}

QString ScriptedDialogs::save_file(QWidget*, const tovra::FileRequest& request) {
  requests << request;
  return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
}

void ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption,
                              tovra::MessageIcon icon) {
  messages << ShownMessage{text, caption, icon};
}
