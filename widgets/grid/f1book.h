#pragma once
// The spreadsheet grid of every window: a Workbook shown as a QTableView per sheet with sheet tabs.
#include "widgets/grid/workbook.h"
#include <QWidget>

namespace meter {

class F1Book : public QWidget {
  Q_OBJECT
 public:
  explicit F1Book(QWidget* parent = nullptr);
  ~F1Book() override;

  // Active sheet.
  QString CellText(int32_t row, int32_t col) const;
  void setCellText(int32_t row, int32_t col, const QString& text);
  QString SheetCellText(int sheet, int32_t row, int32_t col) const;
  void setSheetCellText(int sheet, int32_t row, int32_t col, const QString& text);
  int32_t RowCount() const;
  void setRowCount(int32_t rows);
  void SelectCell(int32_t row, int32_t col);
  void ShowSelectedCell();
  void ClearCells(int32_t r1, int32_t c1, int32_t r2, int32_t c2, int kind = 3);
  IoResult ReadBook(const QString& path);
  IoResult WriteBook(const QString& path, int file_type);
  void setZoomPercent(int percent);
  int ZoomPercent() const;
  int ActiveSheet() const;
  void setActiveSheet(int sheet);
  int height_twips() const;

  // Replace the whole workbook (design-time content) and reach it directly.
  void setBook(const Workbook& book);
  const Workbook& book() const;

 signals:
  void Click(int32_t row, int32_t col);
  void MouseDown();
  void MouseMove();

 protected:
  void changeEvent(QEvent* e) override;  // a new font rescales the sheets

 private:
  void replace_book(Workbook&& book);

  class Impl;
  Impl* d_;
};

}  // namespace meter
