/*
 * ScriptSeam stands in for the real dialogs. Each box or save dialog is appended to asked_ with
 * the title it would show. Questions take their replies in order from two separate queues, one for
 * yes/no answers and one for save paths.
 */
#include "widgets/dialogs/script_seam.h"

#include <algorithm>

namespace meter {

// The returned reference stays valid only while this seam remains the process seam; the seam that
// set_msg hands back, the one replaced, is destroyed here.
ScriptSeam& ScriptSeam::install() {
  auto seam = std::make_unique<ScriptSeam>();
  ScriptSeam& ref = *seam;
  set_msg(std::move(seam));
  return ref;
}

int ScriptSeam::count(Kind kind) const {
  return static_cast<int>(std::count_if(asked_.begin(), asked_.end(),
                                        [kind](const Asked& a) { return a.kind == kind; }));
}

void ScriptSeam::clear() {
  answers_.clear();
  saves_.clear();
  asked_.clear();
}

bool ScriptSeam::next_answer() {
  if (answers_.empty()) return false;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

// A plain box takes no scripted answer, so it never uses up one meant for a later question.
void ScriptSeam::ok(QWidget*, const QString& text, const QString& title) {
  asked_.push_back({Kind::ok, text, box_title(title), {}});
}

bool ScriptSeam::ok_cancel(QWidget*, const QString& text, const QString& title) {
  asked_.push_back({Kind::ok_cancel, text, box_title(title), {}});
  return next_answer();
}

bool ScriptSeam::retry_cancel(QWidget*, const QString& text, const QString& title) {
  asked_.push_back({Kind::retry_cancel, text, box_title(title), {}});
  return next_answer();
}

std::optional<QString> ScriptSeam::save_file(QWidget*, const SaveRequest& req) {
  asked_.push_back({Kind::save, QString(), box_title(req.title), req});
  if (saves_.empty()) return std::nullopt;
  std::optional<QString> path = std::move(saves_.front());
  saves_.pop_front();
  return path;
}

}  // namespace meter
