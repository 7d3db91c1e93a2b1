// The record window's export, read back by openpyxl as a third party would, and its template:
// a fetch without `data.vts` does not start.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "records/frm_data.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "widgets/curt_button.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

// Each test starts with com_set[2] at 115200 and the main window hidden, so only the record window
// is on screen.
class RecordCommands : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A failed base setup leaves nothing to configure, so the rest is skipped.
    if (HasFatalFailure()) return;
    MeterLink::instance().com_set[2] = 115200;
    w_->hide();
  }
  void TearDown() override {
    // xls_path is global state that the export reads and updates, so it is cleared here together
    // with any loaded record window to keep tests apart.
    if (frm_data* w = frm_data::loaded()) w->close();
    xls_path.clear();
    MainWindowFixture::TearDown();
  }
  // QFile::copy returns false if the copy fails, including when the target already exists.
  bool put_template() { return QFile::copy(METER_SOURCE_DIR "/apps/velmar/data.vts", dir_.filePath("data.vts")); }
};

// Reads an .xlsx with openpyxl: one line a row of the first sheet, values joined by '|'.
QString read_xlsx(const QString& path, int rows, int cols) {
  // A None cell prints as empty, and every other value prints as "type:value", so the test can
  // tell text from numbers.
  QProcess py;
  py.start("/usr/bin/python3",
           {"-c",
            "import sys, openpyxl\n"
            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
            "print(ws.title)\n"
            "for row in ws.iter_rows(min_row=1, max_row=int(sys.argv[2]), max_col=int(sys.argv[3]), values_only=True):\n"
            "    print('|'.join('' if v is None else type(v).__name__ + ':' + str(v) for v in row))\n",
            path, QString::number(rows), QString::number(cols)});
  // On a timeout or a nonzero exit the error text is returned in place of rows, so the comparisons
  // fail and show it.
  if (!py.waitForFinished(60000) || py.exitCode() != 0) return "python failed: " + py.readAllStandardError();
  return QString::fromUtf8(py.readAllStandardOutput());
}

// First export is cancelled, second targets a folder that does not exist, third succeeds; only a
// success moves xls_path to the saved file's folder.
TEST_F(RecordCommands, ExportOfTheList) {
  ASSERT_TRUE(put_template());
  ASSERT_TRUE(meter().set_records(3, 112));
  frm_data& w = frm_data::get(w_->model());
  w.show();
  w.Command1[0]->click();
  const QString kept = xls_path = dir_.filePath("start");

  seam_->clear();
  w.Command1[2]->click();  // cancelled
  ASSERT_EQ(seam_->asked().size(), 1u);
  const SaveRequest& req = seam_->asked()[0].save;
  EXPECT_EQ(req.folder, kept);
  EXPECT_TRUE(QRegularExpression("^记录\\(\\d{12}\\)$").match(req.file_name).hasMatch()) << req.file_name.toStdString();
  EXPECT_EQ(req.default_ext, "xlsx");
  EXPECT_EQ(xls_path, kept);

  // The unwritable path adds only the save question, no box, so the count goes from 1 to 2.
  seam_->answer_save(dir_.filePath("no/such/folder/x.xlsx"));
  w.Command1[2]->click();
  EXPECT_EQ(seam_->asked().size(), 2u) << "a workbook that cannot be written ends without a box";
  EXPECT_EQ(xls_path, kept);

  ASSERT_TRUE(QDir(dir_.path()).mkpath("out"));
  const QString path = dir_.filePath("out/记录.xlsx");
  seam_->answer_save(path);
  w.Command1[2]->click();
  // Success adds both the save question and the success box, taking the count from 2 to 4.
  ASSERT_EQ(seam_->asked().size(), 4u);
  EXPECT_EQ(seam_->asked()[3].text, "导出记录成功！");
  EXPECT_EQ(xls_path, dir_.filePath("out"));

  const QStringList lines = read_xlsx(path, 4, 3).split('\n');
  ASSERT_GE(lines.size(), 5) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "记录");
  EXPECT_EQ(lines[1], "str:校验|str:电压(V)|str:电流(A)") << "the template's headings first";
  for (int r = 1; r <= 3; ++r) {
    const QString cell = w.F1Book1->CellText(r, 2);
    EXPECT_EQ(lines[r + 1].section('|', 1, 1), "float:" + QString::number(cell.toDouble(), 'g', 15)) << cell.toStdString();
  }
  EXPECT_EQ(lines[4].section('|', 0, 0), "");
}

// Without its template the press shows why and fetches nothing; the caption stays "停止" until
// the next press restores it.
TEST_F(RecordCommands, MissingTemplate) {
  // No put_template here, so data.vts is absent from the folder.
  frm_data& w = frm_data::get(w_->model());
  w.show();
  meter().clear_requests();
  w.Command1[0]->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(seam_->asked()[0].text.contains("data.vts")) << seam_->asked()[0].text.toStdString();
  EXPECT_EQ(w.Command1[0]->text(), "停止");
  EXPECT_FALSE(w.Command2->isEnabled());
  w.Command1[0]->click();
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
  EXPECT_TRUE(w.Command2->isEnabled());
  EXPECT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(meter().requests().empty());
}

}  // namespace
