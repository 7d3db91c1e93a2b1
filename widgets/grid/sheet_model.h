#pragma once
// One sheet of a Workbook as a table model. The model holds no texts of its own: it reads the
// workbook, and every change through it announces only the cell or the rows it touched; a put of
// the text a cell already holds announces nothing.
#include "core/workbook/workbook.h"
#include <QAbstractTableModel>
#include <vector>

namespace meter {

class SheetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Views cannot hold more sections than this; cells beyond stay stored, unshown.
  static constexpr int32_t kMaxShownRows = 1048576;
  static constexpr int32_t kMaxShownCols = 16384;

  SheetModel(Workbook* book, int sheet, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void put(int32_t row, int32_t col, const QString& text);
  void set_row_count(int32_t rows);
  void clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2);
  // While held, the cells changed and the rows gained or lost are announced together when the
  // hold ends; until then the views go on showing the rows they know.
  void hold(bool held);

  static QString column_letters(int32_t col);  // 1 -> "A", 27 -> "AA"

 private:
  // Brings the shown extent to the sheet's, announcing rows and columns gained or lost.
  void fit();
  void announce(int32_t r1, int32_t c1, int32_t r2, int32_t c2);  // 1-based, clipped to the shown

  struct Span {
    int32_t r1, c1, r2, c2;
  };

  Workbook* book_;
  int sheet_;
  int rows_ = 0;
  int cols_ = 0;
  bool held_ = false;
  std::vector<Span> held_spans_;
};

}  // namespace meter
