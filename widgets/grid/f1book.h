#pragma once
// The spreadsheet grid of every window: a Workbook shown as a QTableView per sheet with sheet tabs
// (shown when there is more than one sheet). A view shows the rows in use, at least the sheet's
// min_rows; the texts live only in the workbook. The views are read-only.
#include "core/workbook/workbook.h"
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
  // Until release_updates() the views hear of changed cells, a selection and its showing only
  // then, all at once: a reading of several blocks repaints once. The texts change at once, and a
  // view paints what the book holds whenever it must (an expose, a scroll), so nothing waits.
  void hold_updates();
  void release_updates();
  void ClearCells(int32_t r1, int32_t c1, int32_t r2, int32_t c2, int kind = 3);  // every kind clears all
  void ClearSheetCells(int sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2);
  int SheetCount() const;
  IoResult ReadBook(const QString& path);  // ft_vts; on failure the grid is unchanged
  IoResult WriteBook(const QString& path, int file_type);  // ft_xls or ft_vts
  void setZoomPercent(int percent);  // 10 to 400
  int ZoomPercent() const;
  int ActiveSheet() const;
  void setActiveSheet(int sheet);
  int height_twips() const;  // 15 twips a pixel; focus: setFocus() reaches the sheet on show

  // Replace the whole workbook (design-time content) and reach it directly.
  void setBook(const Workbook& book);
  const Workbook& book() const;

 signals:
  void Click(int32_t row, int32_t col);  // a cell clicked
  void MouseDown();  // a press on the cells, or on a sheet tab once it has switched the sheet
  void MouseMove();

 protected:
  void changeEvent(QEvent* e) override;  // a new font rescales the sheets

 private:
  void replace_book(Workbook&& book);

  class Impl;
  Impl* d_;
};

}  // namespace meter
