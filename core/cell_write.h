#pragma once
// A grid cell by row and column (from 1), and a text to put there: what the decoders hand
// the windows, which only copy them into their grids.
#include <QString>

namespace meter {

struct CellPos {
  int row;
  int col;
  bool operator==(const CellPos& o) const { return row == o.row && col == o.col; }
};

struct CellWrite {
  int row;
  int col;
  QString text;
  bool operator==(const CellWrite& o) const {
    return row == o.row && col == o.col && text == o.text;
  }
};

}  // namespace meter
