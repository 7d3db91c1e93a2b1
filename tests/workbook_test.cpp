/*
 * Tests the Workbook sheet model and its packed CellStore: cell set, get and clear and how the row
 * count follows them, the store against a std::map, heap cost per cell, the .vts JSON round trip
 * and its rejection of bad files, number-text recognition with Excel formats, and .xlsx export
 * read back by openpyxl through an external python3. sample_book builds the one three-sheet
 * fixture that the round-trip, read-failure, export and write-failure tests share. Reads and
 * writes that fail are checked to leave the book, an existing file and the target folder as they
 * were.
 */
#include "core/number_scan.h"
#include "core/workbook/excel_cell.h"
#include "core/workbook/workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <malloc.h>

#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace meter;

namespace {

// Gives an empty array when the file cannot be opened, so an unreadable file reads as no bytes
// instead of stopping the test.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper and marks the test failed; the
// calling test goes on running.
void write_all(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Three sheets with the kinds of content the windows keep.
Workbook sample_book() {
  // Starts from the one default sheet and renames it; each set_cell below widens that sheet's rows
  // and cols to cover the cell written.
  Workbook b;
  b.sheet(1).name = QStringLiteral("数据");
  b.set_cell(1, 1, 1, QStringLiteral("时间"));
  b.set_cell(1, 1, 5, QStringLiteral("无功功率(Var)\n"));
  b.set_cell(1, 2, 1, QStringLiteral("03-02 14:05:09"));
  b.set_cell(1, 2, 2, QStringLiteral("230.00"));
  b.set_cell(1, 2, 3, QStringLiteral("-1.5e-3"));
  // A quote, a backslash, a tab and a control character in one text, so every writer has to escape
  // them; the round-trip test expects the exact text back.
  b.set_cell(1, 3, 2, QStringLiteral("引号\" 反斜杠\\ 制表\t 控制\x01 结束"));
  // Numbers as the grid shows them, and digit strings too long for Excel's 15 digits.
  const char* shown[] = {"0.12346", "007", ".5", "5.", "-3", "12345678901234567", "1000000000000000000"};
  // Stored as texts; the export test asks excel_number for each cell whether it should land as a
  // number with a format or as a string.
  for (int c = 0; c < 7; ++c) b.set_cell(1, 4, c + 1, QString::fromLatin1(shown[c]));
  // Widths keyed by column number; the export test expects column A wider than column E once
  // openpyxl reads the file.
  b.sheet(1).widths = {{1, 120}, {5, 60}};
  // add_sheet returns the new sheet's number, here 2, because sheets count from 1.
  const int s2 = b.add_sheet(QStringLiteral("B相"));
  b.sheet(s2).headings = {{1, QStringLiteral("校验")}, {2, QStringLiteral("电压")}};
  b.sheet(s2).min_rows = 40;
  // Column 137 lies past Z, so the xlsx writer has to name a two-letter column.
  b.set_cell(s2, 7, 137, QStringLiteral("1"));
  b.set_cell(s2, 100, 2, QStringLiteral("第一行\n第二行\r\n第三行"));
  // The round-trip test expects rows to stay 50 while shown_rows() gives 100, the row of the last
  // text.
  b.sheet(s2).rows = 50;  // a row count put below the last text
  // A third sheet with no cells at all, which has to survive both saving and export.
  b.add_sheet(QStringLiteral("空"));
  // The round-trip test expects active sheet 2 back.
  b.set_active_sheet(2);
  return b;
}

}  // namespace

TEST(Workbook, CellsRowCountAndClear) {
  Workbook b;
  EXPECT_EQ(b.sheet_count(), 1);
  EXPECT_EQ(b.sheet(1).name, "Sheet1");
  b.set_cell(1, 3, 4, "x");
  // Writing (3,4) into an empty sheet raises rows to 3 and cols to 4.
  EXPECT_EQ(b.sheet(1).rows, 3);
  EXPECT_EQ(b.sheet(1).cols, 4);
  EXPECT_EQ(b.cell(1, 3, 4), "x");
  EXPECT_EQ(b.cell(1, 4, 3), "");
  // Reading from a sheet that does not exist gives empty text instead of failing.
  EXPECT_EQ(b.cell(2, 3, 4), "");  // no such sheet
  // Row 0, column 0 and a missing sheet are each dropped without error, so only the one earlier
  // cell is stored.
  b.set_cell(1, 0, 1, "ignored");
  b.set_cell(1, 1, 0, "ignored");
  b.set_cell(9, 1, 1, "ignored");
  EXPECT_EQ(b.sheet(1).cells.size(), 1u);

  b.set_cell(1, 3, 4, "");  // an empty text frees the cell, the row count stays
  EXPECT_EQ(b.sheet(1).cells.size(), 0u);
  EXPECT_EQ(b.sheet(1).rows, 3);

  // The log: header row, then rows 2..n; clearing rows 2..65536 leaves the header in use.
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 27; ++c) b.set_cell(1, r, c, QString::number(r * 100 + c));
  EXPECT_EQ(b.sheet(1).cells.size(), 270u);
  // The arguments are sheet, first row, first column, last row, last column. The rectangle reaches
  // past all text, so rows falls back to 1 and 270 − 9 × 27 = 27 header cells remain.
  b.clear_cells(1, 2, 1, 65536, 27);
  EXPECT_EQ(b.sheet(1).rows, 1);
  EXPECT_EQ(b.sheet(1).cells.size(), 27u);
  EXPECT_EQ(b.cell(1, 1, 27), "127");
  EXPECT_EQ(b.cell(1, 2, 1), "");

  // A clear inside the used rows keeps the row count; a clear of part of the columns of the
  // tail keeps the rows that still hold text.
  for (int r = 2; r <= 10; ++r) b.set_cell(1, r, 1, "a"), b.set_cell(1, r, 2, "b");
  // Rows 3–4, columns 1–2 lie inside the used rows, and row 10 still holds text, so rows stays 10.
  b.clear_cells(1, 3, 1, 4, 2);
  EXPECT_EQ(b.sheet(1).rows, 10);
  EXPECT_EQ(b.cell(1, 3, 1), "");
  // Only column 2 of rows 5–100 is cleared; row 10 keeps its "a" in column 1, so rows stays 10.
  b.clear_cells(1, 5, 2, 100, 2);
  EXPECT_EQ(b.sheet(1).rows, 10);
  EXPECT_EQ(b.cell(1, 10, 1), "a");
  EXPECT_EQ(b.cell(1, 10, 2), "");
}

// The packed rows against a plain map, through puts, removals and clears in every order, with
// columns and texts long enough for two-byte lengths.
TEST(Workbook, CellStoreMatchesAPlainMap) {
  // A fixed seed makes all 20000 steps repeat the same way on every run, so the step number
  // printed on a failure can be reproduced.
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  CellStore store;
  std::map<std::pair<int32_t, int32_t>, std::string> model;
  for (int step = 0; step < 20000; ++step) {
    const int32_t row = pick(1, 40), col = pick(1, 300);
    // A value of 0 (1 in 10) clears an inclusive rectangle of up to 6 rows by 151 columns, 1
    // removes through an empty put, 2 puts 120–300 bytes, and 3–9 put 1–8 bytes.
    const int what = pick(0, 9);
    if (what == 0) {
      const int32_t r2 = row + pick(0, 5), c2 = col + pick(0, 150);
      store.clear(row, col, r2, c2);
      for (auto it = model.begin(); it != model.end();) {
        const auto [r, c] = it->first;
        it = r >= row && r <= r2 && c >= col && c <= c2 ? model.erase(it) : std::next(it);
      }
    } else if (what == 1) {
      // An empty put has to remove the cell, which is the same as the model's erase.
      store.put_utf8(row, col, {});
      model.erase({row, col});
    } else {
      // The character cycles with the step, so overwriting a cell changes its content and not only
      // its length.
      const std::string text(size_t(what == 2 ? pick(120, 300) : pick(1, 8)), char('a' + step % 26));
      store.put_utf8(row, col, text);
      model[{row, col}] = text;
    }
    // Size and the touched cell are compared after every step, so a divergence is reported at the
    // step that caused it.
    ASSERT_EQ(store.size(), model.size()) << step;
    const auto m = model.find({row, col});
    ASSERT_EQ(store.get(row, col).toStdString(), m == model.end() ? std::string() : m->second) << step;
  }
  std::vector<std::tuple<int32_t, int32_t, std::string>> walked, expected;
  // for_each must visit cells in row-then-column order, because that is the order of the
  // std::map's (row, col) keys.
  store.for_each([&](int32_t r, int32_t c, std::string_view t) { walked.emplace_back(r, c, std::string(t)); });
  for (const auto& [at, t] : model) expected.emplace_back(at.first, at.second, t);
  EXPECT_EQ(walked, expected);
  int32_t last_col = 0;
  for (const auto& [at, t] : model) last_col = std::max(last_col, at.second);
  // last_col is the largest column of any cell, not of the last row; last_row is 0 for an empty
  // store.
  EXPECT_EQ(store.last_col(), last_col);
  EXPECT_EQ(store.last_row(), model.empty() ? 0 : model.rbegin()->first.first);
  const CellStore copy = store;
  // A copy has to compare equal to the store it was copied from.
  EXPECT_TRUE(copy == store);
}

// A cell of the reading log costs about its text: 30 MB for the full log's 65535 x 27 cells.
TEST(Workbook, LogCellsCostAboutTheirTexts) {
  // glibc's mallinfo2().uordblks counts heap bytes in use; the growth is measured over 8192 × 27 =
  // 221184 cells.
  const size_t before = mallinfo2().uordblks;
  const int rows = 8192;
  size_t text_bytes = 0;
  {
    Workbook b;
    for (int r = 2; r <= rows + 1; ++r) {
      for (int c = 1; c <= 27; ++c) {
        // For example, r = 2 and c = 1 give 100 + 79 + 0.01, which formats as "179.01": six bytes
        // of text.
        const QString t = QString::number(100 + (r * 31 + c * 17) % 900 + c / 100.0, 'f', 2);
        text_bytes += size_t(t.size());
        b.set_cell(1, r, c, t);
      }
    }
    const size_t used = mallinfo2().uordblks - before;
    // Growth of zero means the allocator does not report through mallinfo2, so the figure would
    // mean nothing.
    if (used == 0) GTEST_SKIP() << "this allocator gives no heap figures";
    const double per_cell = double(used) / (rows * 27.0);
    std::cout << "per cell " << per_cell << " bytes for texts of " << double(text_bytes) / (rows * 27.0) << "\n";
    // 30 MiB spread over 65535 × 27 = 1769445 cells allows about 17.8 bytes per cell, next to
    // texts of about six bytes.
    EXPECT_LT(per_cell, 30.0 * 1024 * 1024 / (65535.0 * 27));
  }
}

TEST(Workbook, VtsRoundTripIsIdentical) {
  QTemporaryDir dir;
  const Workbook b = sample_book();
  const QString path = dir.filePath("book.vts");
  ASSERT_TRUE(b.write_vts(path).ok);
  Workbook back;
  const IoResult r = back.read_vts(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  // operator== compares the whole book, so every sheet, cell, heading, width and count has to come
  // back.
  EXPECT_TRUE(back == b);
  EXPECT_EQ(back.active_sheet(), 2);
  EXPECT_EQ(back.cell(2, 100, 2), QStringLiteral("第一行\n第二行\r\n第三行"));
  EXPECT_EQ(back.cell(1, 3, 2), QStringLiteral("引号\" 反斜杠\\ 制表\t 控制\x01 结束"));
  EXPECT_EQ(back.sheet(2).rows, 50);
  // shown_rows() covers row 100, which holds the last text, even though the stored row count is
  // 50.
  EXPECT_EQ(back.sheet(2).shown_rows(), 100);
  ASSERT_TRUE(back.write_vts(dir.filePath("again.vts")).ok);
  // Saving the book that was read back gives a byte-identical file, so equal books serialize the
  // same way.
  EXPECT_EQ(read_all(path), read_all(dir.filePath("again.vts")));

  // The file is plain UTF-8 JSON that other tools can read.
  const QJsonObject root = QJsonDocument::fromJson(read_all(path)).object();
  // Sheets are stored as an array in sheet order, each with a "name" key.
  EXPECT_EQ(root.value("sheets").toArray().at(0).toObject().value("name").toString(), QStringLiteral("数据"));
}

TEST(Workbook, VtsTextsReadAsTheyAreSaved) {
  // Half a surrogate pair, which JSON can escape and UTF-8 cannot hold, in a sheet name, a
  // heading and a cell: what was read is what a save keeps.
  QTemporaryDir dir;
  const QString path = dir.filePath("odd.vts");
  write_all(path, R"({"format": "grid-workbook", "version": 1, "active_sheet": 1, "sheets": [
    {"name": "b\ud800", "rows": 1, "cols": 1, "headings": [[1, "h\udc00"]],
     "cells": [[1, 1, "c\ud800"]]}]})");
  Workbook read;
  ASSERT_TRUE(read.read_vts(path).ok);
  ASSERT_TRUE(read.write_vts(dir.filePath("saved.vts")).ok);
  Workbook saved;
  ASSERT_TRUE(saved.read_vts(dir.filePath("saved.vts")).ok);
  // The first read and the read of its save compare equal, so whatever the reader made of the half
  // pair survives a save.
  EXPECT_TRUE(saved == read);
  // The name loses the half as the cell does (Qt writes a replacement character).
  EXPECT_EQ(read.sheet(1).name.mid(1), read.cell(1, 1, 1).mid(1));
  // The name is "b" plus one replacement character, which is 2 UTF-16 units.
  EXPECT_EQ(read.sheet(1).name.size(), 2);
}

TEST(Workbook, VtsReadFailuresLeaveBookUnchanged) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.vts");
  ASSERT_TRUE(sample_book().write_vts(good).ok);
  const QByteArray text = read_all(good);
  struct Case {
    const char* what;
    QByteArray data;
  };
  // replace runs on a copy, so each case edits the original saved text and not an earlier case's
  // result.
  auto replaced = [&](const char* from, const char* to) { return QByteArray(text).replace(from, to); };
  // Each edit matches text as sample_book saves it; for example, "[2, 1, \"03-02" is the time cell
  // at row 2, column 1, and "cell twice" moves (2,2) onto it.
  const Case cases[] = {
      {"truncated", text.left(text.size() / 2)},
      {"empty file", QByteArray()},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"foreign json", R"({"sheets": []})"},
      {"other format tag", replaced("grid-workbook", "spreadsheet")},
      {"newer version", replaced("\"version\": 1", "\"version\": 2")},
      {"no sheets", R"({"format": "grid-workbook", "version": 1, "active_sheet": 1, "sheets": []})"},
      {"active sheet out of range", replaced("\"active_sheet\": 2", "\"active_sheet\": 4")},
      {"row 0", replaced("[2, 1, \"03-02", "[0, 1, \"03-02")},
      {"fractional column", replaced("[2, 1, \"03-02", "[2, 1.5, \"03-02")},
      {"number as text", replaced("[2, 2, \"230.00\"]", "[2, 2, 230.00]")},
      {"cell twice", replaced("[2, 2, \"230.00\"]", "[2, 1, \"230.00\"]")},
      {"negative row count", replaced("\"rows\": 50", "\"rows\": -1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath("bad.vts");
    write_all(path, c.data);
    Workbook b;
    // The book holds one cell before each read, so comparing it with before shows that a failed
    // read adds no sheet or cell.
    b.set_cell(1, 1, 1, "kept");
    const Workbook before = b;
    const IoResult r = b.read_vts(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    // The message has to say more than the path alone: at least five characters beyond it.
    EXPECT_GT(r.error.size(), path.size() + 4) << r.error.toStdString();
    EXPECT_TRUE(b == before);
  }
  Workbook b;
  const IoResult missing = b.read_vts(dir.filePath("none.vts"));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.contains("none.vts"));
}

// The cases accept an optional sign, leading spaces, digits with an optional point and a complete
// exponent. They reject trailing spaces, a lone sign or point, NaN, infinity, hex, an exponent
// that overflows, a comma as decimal point, and times.
TEST(Workbook, NumberText) {
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"230.00", true, 230},   {"-1.5e-3", true, -1.5e-3}, {"+7", true, 7},
      {"  12", true, 12},      {".5", true, 0.5},          {"5.", true, 5},
      {"1E+3", true, 1000},    {"0", true, 0},             {"", false, 0},
      {" ", false, 0},         {"-", false, 0},            {".", false, 0},
      {"1e", false, 0},        {"1e+", false, 0},          {"12 ", false, 0},
      {"1.2.3", false, 0},     {"12abc", false, 0},        {"NaN", false, 0},
      {"inf", false, 0},       {"-Inf", false, 0},         {"0x1A", false, 0},
      {"1e999", false, 0},     {"03-02 14:05:09", false, 0}, {"00:   ", false, 0},
      {"--1", false, 0},       {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // is_number_text takes a QString and number_text_value takes the text as char data; both have
    // to agree on each case.
    EXPECT_EQ(is_number_text(QString::fromLatin1(c.text)), c.number);
    const auto v = number_text_value(c.text);
    // The value is checked only for texts that count as numbers.
    if (c.number) {
      ASSERT_TRUE(v.has_value());
      EXPECT_DOUBLE_EQ(*v, c.value);
    }
  }
  // Only ASCII digits count.
  EXPECT_FALSE(is_number_text(QStringLiteral("１２")));  // full-width digits are text
}

// What Excel is to show for a number text: the value in a format with the shown digits.
TEST(Workbook, ExcelNumberKeepsTheShownDecimals) {
  // The format repeats the digits as shown: "230.00" gives "0.00", "007" gives "000", ".5" gives
  // "#.0", and "5." gives "0.". An exponent text gives an empty format, which the export test
  // reads as General. The cases accept 15 significant digits, refuse 16, and accept 10^18, whose
  // only digits past the first are zeros.
  const struct {
    const char* text;
    bool number;
    double value;
    const char* format;
  } cases[] = {
      {"230.00", true, 230, "0.00"},
      {"0.12346", true, 0.12346, "0.00000"},
      {"-12.5", true, -12.5, "0.0"},
      {"+7", true, 7, "0"},
      {"  12", true, 12, "0"},
      {"007", true, 7, "000"},
      {"0", true, 0, "0"},
      {".5", true, 0.5, "#.0"},
      {"5.", true, 5, "0."},
      {"-1.5e-3", true, -1.5e-3, ""},
      {"123456789012345", true, 123456789012345, "0"},
      {"1000000000000000000", true, 1e18, "0"},
      {"0.000000000000000001", true, 1e-18, "0.000000000000000000"},
      {"1234567890123456", false, 0, ""},
      {"0.1234567890123456", false, 0, ""},
      {"03-02 14:05:09", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto n = excel_number(c.text);
    ASSERT_EQ(n.has_value(), c.number);
    // Only texts accepted as numbers have a value and a format to check.
    if (!n) continue;
    EXPECT_DOUBLE_EQ(n->value, c.value);
    EXPECT_EQ(n->format, c.format);
  }
}

namespace {

// Reads an .xlsx the way a third party would. Empty when Debian's python3 lacks openpyxl.
std::optional<QJsonArray> openpyxl_dump(const QString& path, QString& why) {
  // The script exits with 3 when openpyxl cannot be imported. It prints one JSON object per sheet:
  // cells as [row, col, 'n', value, number_format] or [row, col, 's', text], with widths keyed by
  // column letter.
  const QString python = QStringLiteral("/usr/bin/python3");
  const char* script = R"(
import json, re, sys
try:
    import openpyxl
except ImportError:
    sys.exit(3)
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                if isinstance(c.value, (int, float)):
                    cells.append([c.row, c.column, 'n', c.value, c.number_format])
                else:
                    # Excel decodes the _xHHHH_ escapes of control characters; openpyxl leaves them.
                    text = re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), c.value)
                    cells.append([c.row, c.column, 's', text])
    widths = {k: v.width for k, v in ws.column_dimensions.items()}
    out.append({'name': ws.title, 'cells': cells, 'widths': widths})
print(json.dumps(out))
)";
  QProcess p;
  p.start(python, {"-c", script, path});
  // Gives up after 60 seconds.
  if (!p.waitForFinished(60000)) {
    why = "python did not finish";
    return std::nullopt;
  }
  // why == "skip" tells the caller to skip the test instead of failing it.
  if (p.exitCode() == 3) {
    why = "skip";
    return std::nullopt;
  }
  if (p.exitCode() != 0) {
    why = QString::fromUtf8(p.readAllStandardError());
    return std::nullopt;
  }
  // Output that does not parse as a JSON array gives an empty array, which the caller's size check
  // then fails.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

}  // namespace

TEST(Workbook, XlsxExportAsAThirdPartyReadsIt) {
  if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 not installed";
  QTemporaryDir dir;
  const Workbook b = sample_book();
  // The file name has non-ASCII characters and parentheses, so the path is passed through to the
  // writer and to python as it stands.
  const QString path = dir.filePath("数据(240302140509).xlsx");
  const IoResult r = b.write_xlsx(path);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  QString why;
  const auto dump = openpyxl_dump(path, why);
  if (!dump && why == "skip") GTEST_SKIP() << "/usr/bin/python3 has no openpyxl (apt install python3-openpyxl)";
  ASSERT_TRUE(dump) << why.toStdString();
  ASSERT_EQ(dump->size(), 3);
  // Only the finished file is left in the folder: no temporary or lock file remains.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"数据(240302140509).xlsx"});

  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const QJsonObject sheet = dump->at(s - 1).toObject();
    const Sheet& sh = b.sheet(s);
    EXPECT_EQ(sheet.value("name").toString(), sh.name);
    // Sheets with headings carry them as an extra first row.
    const int offset = sh.headings.empty() ? 0 : 1;
    std::map<std::pair<int, int>, QJsonArray> got;
    for (const QJsonValue& v : sheet.value("cells").toArray()) {
      const QJsonArray a = v.toArray();
      got[{a.at(0).toInt(), a.at(1).toInt()}] = a;
    }
    // The counts have to match, so the export writes no cell beyond the texts and the heading row.
    EXPECT_EQ(got.size(), sh.cells.size() + sh.headings.size());
    for (const auto& [col, heading] : sh.headings)
      EXPECT_EQ((got[{1, col}].at(3).toString()), heading);
    sh.cells.for_each([&](int32_t row, int32_t col, std::string_view text) {
      // Cell rows move down by one under a heading row.
      const QJsonArray a = got[{row + offset, col}];
      const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
      SCOPED_TRACE(t.toStdString());
      // The same excel_number call decides the expected kind. A number has to carry its value and
      // format, with an empty format read back as General; any other text has to come back as the
      // same string.
      if (const auto n = excel_number(text)) {
        EXPECT_EQ(a.at(2).toString(), "n");
        EXPECT_DOUBLE_EQ(a.at(3).toDouble(), n->value);
        EXPECT_EQ(a.at(4).toString().toStdString(), n->format.empty() ? "General" : n->format);
      } else {
        EXPECT_EQ(a.at(2).toString(), "s");
        EXPECT_EQ(a.at(3).toString(), t);
      }
    });
  }
  // Widths come from the first sheet, keyed by column letter; E was set to 60 and A to 120.
  const QJsonObject widths = dump->at(0).toObject().value("widths").toObject();
  EXPECT_GT(widths.value("A").toDouble(), widths.value("E").toDouble());
  EXPECT_GT(widths.value("E").toDouble(), 0);
}

TEST(Workbook, FailedWritesLeaveNoPartialFile) {
  QTemporaryDir dir;
  const Workbook b = sample_book();

  // A cell beyond what Excel holds fails inside the library, after other cells were written.
  Workbook too_wide = b;
  // Excel holds 16384 columns, so column 20000 cannot be written.
  too_wide.set_cell(1, 5, 20000, "x");
  const QString xlsx = dir.filePath("wide.xlsx");
  const IoResult r = too_wide.write_xlsx(xlsx);
  EXPECT_FALSE(r.ok);
  // The error names the failing cell as "(row, col)".
  EXPECT_TRUE(r.error.contains("(5, 20000)")) << r.error.toStdString();
  // The folder has to be empty afterwards: no partial or temporary file is left.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  // An existing file survives a failed write under its name.
  write_all(xlsx, "old");
  EXPECT_FALSE(too_wide.write_xlsx(xlsx).ok);
  EXPECT_EQ(read_all(xlsx), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wide.xlsx"});

  // Folders that cannot take the file.
  const QString ro = dir.filePath("ro");
  QDir().mkdir(ro);
  // Owner may read and enter the folder but not write into it.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
  write_all(dir.filePath("plain"), "a file");
  // Running as root, for example, the open succeeds anyway, and the read-only case cannot be
  // tested.
  const bool ro_enforced = !QFile(ro + "/probe").open(QIODevice::WriteOnly);
  struct Case {
    const char* what;
    QString folder;
  };
  const Case cases[] = {
      {"missing folder", dir.filePath("missing")},
      {"a file as folder", dir.filePath("plain")},
      {"read-only folder", ro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder == ro && !ro_enforced) {
      std::cout << "[ SKIPPED ] read-only folder: this user writes regardless of permissions\n";
      // Removes the probe file that the successful open created.
      QFile::remove(ro + "/probe");
      continue;
    }
    for (const char* name : {"para.vts", "log.xlsx"}) {
      const QString path = c.folder + "/" + name;
      // Each folder is tried with both formats; the error has to name the full path, and no file
      // may appear.
      const IoResult w = QString(name).endsWith(".vts") ? b.write_vts(path) : b.write_xlsx(path);
      EXPECT_FALSE(w.ok) << name;
      EXPECT_TRUE(w.error.contains(path)) << w.error.toStdString();
      EXPECT_FALSE(QFile::exists(path));
    }
    if (c.folder == ro) EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
  // Gives write permission back so QTemporaryDir can delete the folder on cleanup.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
