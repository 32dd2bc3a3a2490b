#include "mainwindow/forms/modMenus.h"

#include "mainwindow/forms/frmMain.h"

#include <QPushButton>

namespace {

constexpr MenuEntry kEntries[] = {
    {100, "&File", 0, "", false, true},
    {101, "&Connect to the Server", 100, "F5", false, false},
    {102, "Refresh - &Source", 100, "", true, false},
    {103, "Refresh - &Target", 100, "", false, false},
    {104, "&Run Saved Comparison Process", 100, "Ctrl+F5", true, false},
    {105, "E&xit", 100, "", true, false},
    {200, "&Structure Comparisons", 0, "", false, true},
    {201, "Compare &Selected Objects", 200, "F7", false, false},
    {202, "Compare &All Objects", 200, "F8", false, false},
    {203, "&Bulk Comparisons", 200, "", true, true},
    {221, "Compare All &Tables", 203, "", false, false},
    {222, "Compare All &Procedures", 203, "", false, false},
    {223, "Compare All &Functions", 203, "", false, false},
    {224, "Compare All &Views", 203, "", false, false},
    {225, "Compare All T&riggers", 203, "", false, false},
    {226, "Compare All R&elationships", 203, "", false, false},
    {227, "Compare All &Constraints", 203, "", false, false},
    {230, "Se&lective Comparisons", 200, "", false, true},
    {241, "Compare Selected &Tables", 230, "", false, false},
    {242, "Compare Selected &Procedures", 230, "", false, false},
    {243, "Compare Selected &Functions", 230, "", false, false},
    {244, "Compare Selected &Views", 230, "", false, false},
    {245, "Compare Selected T&riggers", 230, "", false, false},
    {246, "Compare Selected R&elationships", 230, "", false, false},
    {247, "Compare Selected &Constraints", 230, "", false, false},
    {250, "Compare and &Print All Tables", 200, "", true, false},
    {300, "&Data Comparisons", 0, "", false, true},
    {310, "Compare &Data in Single Pair of Tables", 300, "F9", false, false},
    {320, "Compare Data in &Selected Tables", 300, "", false, false},
    {330, "Compare Data in &All Tables", 300, "", false, false},
    {400, "S&QL", 0, "", false, true},
    {410, "Build SQL CREATE Statement - &Source", 400, "", false, false},
    {420, "Build SQL CREATE Statement - &Target", 400, "", false, false},
    {500, "&Tools", 0, "", false, true},
    {501, "&Add Server", 500, "", false, false},
    {502, "&Remove Server", 500, "", false, false},
    {514, "Backup Source Table", 500, "", true, false},
    {515, "Backup Target Table", 500, "", false, false},
    {503, "Da&ta Analyzer", 500, "", true, true},
    {504, "Analyze Data in Source Table", 503, "", false, false},
    {505, "Analyze Data in Target Table", 503, "", false, false},
    {506, "&Find Object", 500, "", true, true},
    {507, "In &Source Database", 506, "", false, false},
    {508, "In &Target Database", 506, "", false, false},
    {520, "F&ind Orphaned Records", 500, "", false, false},
    {509, "Atta&ch Database", 500, "", true, false},
    {510, "List All Ignored Columns - &Data Comparisons", 500, "", true, false},
    {511, "List All Ignored Columns - &Structure Comparisons", 500, "", false, false},
    {513, "&Options...", 500, "", true, false},
    {600, "&Help", 0, "", false, true},
    {610, "&Index...", 600, "F1", false, false},
    {620, "&Tip of the Day...", 600, "Ctrl+F1", false, false},
    {630, "Technical &Support", 600, "", false, false},
    {660, "&About...", 600, "Shift+F1", true, false},
    // Built only in debug mode (InitializeMenus_Debug).
    {800, "De&bug", 0, "", false, true},
    {820, "&Import from File", 800, "", false, false},
};

constexpr KeyBinding kKeys[] = {
    {"F5", 116, 0, 101},      {"Ctrl+F5", 116, 8, 104}, {"F7", 118, 0, 201},
    {"F8", 119, 0, 202},      {"F9", 120, 0, 310},      {"F1", 112, 0, 610},
    {"Ctrl+F1", 112, 8, 620}, {"Shift+F1", 112, 4, 660},
};

constexpr qint32 kMenus[] = {100, 200, 300, 400, 500, 600};

}  // namespace

std::span<const MenuEntry> MainMenuEntries() { return kEntries; }
std::span<const KeyBinding> MainKeyBindings() { return kKeys; }
std::span<const qint32> MainMenuIds() { return kMenus; }

QString GetTooltipTextForMenuItem(qint32 plngMenuId) {
  if (plngMenuId != 101) return QString();
  // Before the window exists its Connect button would carry the design tip.
  if (frmMain* main = MainForm()) return main->cmdConnect->toolTip();
  return QStringLiteral("Connect to the server (F5)");
}
