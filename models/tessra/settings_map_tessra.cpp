#include "models/tessra/settings_map_tessra.h"

namespace meter {

// Builds tessra's settings map once, from an empty map rather than from velmar's, and reuses only
// velmar's write rules. It lists three alarm rows and parameter rows 12 to 59, with fixed list
// entries or numeric kinds. It then derives the rows checked at start, the three presets, the
// kinds that are read, and the rule that a refused value ends the read.
const SettingsMap& tessra_settings_map() {
  static const SettingsMap map = [] {
    const QStringList off_on{"关", "开"};
    const QStringList same_or_each{"所有相同一", "各分相独立"};
    const QStringList disabled_enabled{"禁用", "启用"};
    const QStringList stop_start_clear{"停止", "启动", "清零"};
    // The boxes the load step leaves show their design text without a selected entry.
    const QString one = QStringLiteral("1"), off = QStringLiteral("关");
    SettingsMap m;
    // The alarm rows start 6 registers apart: 156, 162 and 168.
    m.alarms = {{0, 156, "电压报警"}, {1, 162, "电流报警"}, {2, 168, "功率报警"}};
    // Row r uses register 64 + 2(r − 12) up to row 53 at 146; from row 54 this breaks: 154, then
    // 174 onward.
    m.params = {
        {12, 64, "电压电流倍率：", RowKind::list, off_on},
        {13, 66, "倍率选择：", RowKind::list, same_or_each},
        {14, 68, "电压倍率：", RowKind::real, {}},
        {15, 70, "电流倍率：", RowKind::real, {}},
        {16, 72, "功率倍率：", RowKind::real, {}},
        {17, 74, "电压倍率1:", RowKind::real, {}},
        {18, 76, "电流倍率1:", RowKind::real, {}},
        {19, 78, "功率倍率1:", RowKind::real, {}},
        {20, 80, "电压倍率2:", RowKind::real, {}},
        {21, 82, "电流倍率2:", RowKind::real, {}},
        {22, 84, "功率倍率2:", RowKind::real, {}},
        {23, 86, "电压倍率3:", RowKind::real, {}},
        {24, 88, "电流倍率3:", RowKind::real, {}},
        {25, 90, "功率倍率3:", RowKind::real, {}},
        {26, 92, "传感器选择：", RowKind::list, same_or_each},
        {27, 94, "传感器系数：", RowKind::real, {}},
        {28, 96, "传感器系数1：", RowKind::real, {}},
        {29, 98, "传感器系数2：", RowKind::real, {}},
        {30, 100, "传感器系数3：", RowKind::real, {}},
        {31, 102, "设置同步源：", RowKind::list, {"电压", "电流", "无"}},
        {32, 104, "数据更新  间隔时间：", RowKind::list, {"0.1秒", "0.25秒", "0.5秒", "1秒", "2秒", "5秒"}},
        {33, 106, "求平均是否打开：", RowKind::list, {"否", "是"}},
        {34, 108, "求平均算法：", RowKind::list, {"线性平均", "指数平均"}},
        {35, 110, "求平均的次数:", RowKind::list, {"8次", "16次", "32次", "64次"}},
        // A plain list: the item code is the index.
        {36, 112, "数学运算项：", RowKind::list,
         {"0(效率)", "1(第一相电压波峰系数) ", "2(第二相电压波峰系数) ", "3(第三相电压波峰系数)",
          "4(第一相电流波峰系数)", "5(第二相电流波峰系数)", "6(第三相电流波峰系数)", "7(A+B)", "8(A-B)",
          "9(A×B)", "10(A÷B)", "11(A÷B2)", "12(A2÷B)", "13(第一相平均功率)", "14(第二相平均功率)",
          "15(第三相平均功率)", "16(总平均功率)"}},
        {37, 114, "设置波峰系数：", RowKind::list, {" 3", " 6"}},
        {38, 116, "积分：", RowKind::list, stop_start_clear},
        {39, 118, "积分时间：", RowKind::integer, {}, one},
        {40, 120, "数据记录：", RowKind::list, stop_start_clear},
        {41, 122, "记录时间间隔：", RowKind::integer, {}, one},
        {42, 124, "记录模式：", RowKind::list, {"记满停止", "循环记录"}},
        {43, 126, "谐波显示：", RowKind::list, {"不显", "显示"}, one},
        {44, 128, "谐波PLL源：", RowKind::list, {"电压1", "电流1", "电压2", "电流2", "电压3", "电流3"}, one},
        {45, 130, "谐波标准：", RowKind::list, {"IEC", "CSA"}, one},
        {46, 132, "电压量程：", RowKind::list, {"自动", "600V", "40V"}, one, /*hidden*/ true},
        {47, 134, "电流量程：", RowKind::list,
         {"无效-自动", "40A", "无效-20A", "无效-0.1A", "外接传感器"}, one},
        {48, 136, "测量模式：", RowKind::list, {"0(RMS)", "1(AC)2", "2(DC)", "3(V-MEAN)"}, one},
        {49, 138, "按键保护：", RowKind::list, {"不保护", "保护"}, one},
        {50, 140, "锁定数据：", RowKind::list, {"解锁", "锁定"}, one},
        {51, 142, "最大值保持：", RowKind::list, disabled_enabled, one},
        {52, 144, "设置滤波：", RowKind::list, disabled_enabled, one},
        {53, 146, "设置线制：", RowKind::list, {"三相四线", "3V3A", "三相三线", "单相三线"}, one},
        {54, 154, "报警总控制：", RowKind::list, off_on, off},
        {55, 174, "报警延迟次数：", RowKind::integer, {}},
        {56, 176, "允许零点报警：", RowKind::list, off_on, off},
        {57, 178, "继电器动作方式：", RowKind::list, {"高低模式", "合格不合格模式"}, off},
        {58, 180, "允许报警闪烁：", RowKind::list, off_on, off},
        {59, 182, "报警声音长度：", RowKind::integer, {}},
    };
    // Rows 12 to 53 without the hidden row 46: 41 rows.
    for (int r : rows_from_to(12, 53))
      if (r != 46) m.start_checked.push_back(r);
    // "全选" covers the alarm rows 0 to 2 and rows 12 to 59: 51 rows.
    std::vector<int> all = rows_from_to(0, 2);
    for (int r : rows_from_to(12, 59)) all.push_back(r);
    // "常规" checks the hidden row 46 too, although it starts unchecked.
    m.presets = {Preset{"常规", rows_from_to(12, 53)}, Preset{"全不选", {}}, Preset{"全选", all}};
    // Without math_item, row 36 is read as a plain list whose index is the item code.
    m.read_kinds = {RowKind::list, RowKind::real, RowKind::integer};
    m.refusal_ends_read = true;
    m.id_suffix = QStringLiteral("  ");
    // velmar's rules are copied in, so tessra writes each kind as velmar does.
    m.rules = velmar_settings_map().rules;
    return m;
  }();
  return map;
}

}  // namespace meter
