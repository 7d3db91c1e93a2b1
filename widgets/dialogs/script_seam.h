#pragma once
// Test seam: answers from a script, records every box and save dialog, never blocks.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "widgets/dialogs/msg_seam.h"

namespace meter {

class ScriptSeam : public MsgSeam {
 public:
  enum class Kind { ok, ok_cancel, retry_cancel, save };
  struct Asked {
    Kind kind;
    QString text;   // empty for a save dialog
    QString title;  // as shown: the box's own title, else the program's
    SaveRequest save;
  };

  // Installs a fresh script seam as the process seam and returns it (owned by the seam).
  static ScriptSeam& install();

  // Next OK/Cancel or Retry/Cancel answer (true = OK or Retry); unscripted questions get false.
  void answer(bool yes) { answers_.push_back(yes); }
  // Next save dialog's path, or nothing for cancel; unscripted saves are cancelled.
  void answer_save(std::optional<QString> path) { saves_.push_back(std::move(path)); }

  const std::vector<Asked>& asked() const { return asked_; }
  int count(Kind kind) const;
  const Asked* last() const { return asked_.empty() ? nullptr : &asked_.back(); }
  void clear();

  void ok(QWidget* parent, const QString& text, const QString& title) override;
  bool ok_cancel(QWidget* parent, const QString& text, const QString& title) override;
  bool retry_cancel(QWidget* parent, const QString& text, const QString& title) override;
  std::optional<QString> save_file(QWidget* parent, const SaveRequest& req) override;

 private:
  bool next_answer();
  std::deque<bool> answers_;
  std::deque<std::optional<QString>> saves_;
  std::vector<Asked> asked_;
};

}  // namespace meter
