#include "compare/forms/frmListObjects.h"

#include "core/mdlMain_Names.h"

#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/HtmlHelp.h"
#include "core/forms/modPVListBox.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "sqlserver/ObjectList.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modSql_Catalog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rows of the list, each with the object's own name in a hidden fourth
// column (the listed text may be qualified).
class PickerRowsList : public ObjectList {
 public:
  QVector<QStringList> rows;
  void LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName) override {
    rows = ObjectListRows(parrItems, plngCount, pblnAppend, pstrDbName);
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const TwoStr& t = parrItems[i];
      // A repeated name is listed as schema.name, with that schema in Str3.
      rows[i] << (t.Str3.isEmpty() ? t.Str1 : t.Str1.mid(t.Str3.size() + 1));
    }
  }
  void ShowDefinition(ServerRecord&, qint32, const QString&, qint32, qint32, bool) override {}
};

// The side's objects of the type as the main window's side lists load them
// (same query, schema filter and qualification of repeated names), each row
// with the object's own name in kBareNameColumn.
QVector<QStringList> LoadSideObjects(ServerRecord& serv, qint32 objectType, const QString& dbName, qint32 side) {
  PickerRowsList list;
  qint32 count = 0;
  LoadObjects(serv, list, objectType, dbName, false, QString(), side, true, false, count);
  return list.rows;
}

constexpr int kBareNameColumn = 3;

// The ticked rows, by schema and name (SelectionEntry): the listed text
// depends on the schema filter and on the namesakes of the moment, so a saved
// list of it could select another object, or none, on a later run. The
// schemas come in one query for the ticked rows; a row without its own name
// or schema stays as listed.
QStringList PickedEntries(const PVListBox& list, ServerRecord& serv, const QString& dbName, qint32 objectType) {
  QList<int> rows;
  QList<qint32> ids;
  for (int row = 0; row < list.listCount(); ++row) {
    if (!list.isChecked(row)) continue;
    rows << row;
    if (!list.subItem(row, kBareNameColumn).isEmpty()) ids << list.subItem(row, 2).toInt();
  }
  QHash<qint32, QString> schemas;
  if (!ids.isEmpty() && objectType != 90 && objectType != 100) Db_GetObjSchemasById(serv, dbName, ids, schemas);
  QStringList entries;
  for (int row : rows) {
    const QString schema = schemas.value(list.subItem(row, 2).toInt());
    const QString name = list.subItem(row, kBareNameColumn);
    entries << (schema.isEmpty() || name.isEmpty() ? list.subItem(row, 0) : SelectionEntry(schema, name));
  }
  return entries;
}

ListObjectsLoader g_loader = LoadSideObjects;

constexpr qint32 kHelpTopic = 160;

// The plural lower-case word of an object type code.
QString ObjectTypePlural(qint32 code) {
  switch (code) {
    case 10: return QStringLiteral("procedures");
    case 20: return QStringLiteral("functions");
    case 30: return QStringLiteral("views");
    case 40: return QStringLiteral("triggers");
    case 50: return QStringLiteral("tables");
    case 60: return QStringLiteral("relationships");
    case 80: return QStringLiteral("constraints");
    case 90: return QStringLiteral("permissions");
    case 100: return QStringLiteral("columns");
    default: return QStringLiteral("objects");
  }
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

ListObjectsLoader SetListObjectsLoader(ListObjectsLoader loader) {
  if (!loader) loader = LoadSideObjects;
  std::swap(g_loader, loader);
  return loader;
}

frmListObjects::frmListObjects(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmListObjects"));
  setWindowTitle(QStringLiteral("List Objects"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  const QString captions[7] = {
      QStringLiteral("Please select the objects to be compared and click button \"OK\" to continue, or click "
                     "button \"Cancel\" to abort comparison."),
      QStringLiteral("Source"), QStringLiteral("Target"), QStringLiteral("Server"), QStringLiteral("Server"),
      QStringLiteral("Database"), QStringLiteral("Database")};
  for (int i = 0; i < 7; ++i) lblGen[i] = MakeLabel(this, QStringLiteral("lblGen_%1").arg(i), captions[i]);
  lblGen[0]->setWordWrap(true);
  lblObjectType = MakeLabel(this, QStringLiteral("lblObjectType"), QString());
  QFont bold = font();
  bold.setBold(true);
  lblObjectType->setFont(bold);
  lblServer1 = MakeLabel(this, QStringLiteral("lblServer1"), QString());
  lblServer2 = MakeLabel(this, QStringLiteral("lblServer2"), QString());
  lblDb1 = MakeLabel(this, QStringLiteral("lblDb1"), QString());
  lblDb2 = MakeLabel(this, QStringLiteral("lblDb2"), QString());
  for (int side = 0; side < 2; ++side) {
    pvlSqlObj[side] = new PVListBox(this);
    pvlSqlObj[side]->setObjectName(QStringLiteral("pvlSqlObj_%1").arg(side));
    pvlSqlObj[side]->setColumnCount(3);
    pvlSqlObj[side]->setCheckBoxes(true);
    pvlSqlObj[side]->setColumnHidden(1, true);
    pvlSqlObj[side]->setColumnHidden(2, true);
    connect(pvlSqlObj[side], &PVListBox::itemCheck, this,
            [this, side](int row, bool checked) { MirrorCheck(side, row, checked); });
  }
  sedTextDummy = new SyntaxEditPane(this);
  sedTextDummy->setObjectName(QStringLiteral("sedTextDummy"));
  sedTextDummy->hide();

  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                           QStringLiteral("Accept changes and close dialog (Enter)"));
  cmdOK->setDefault(true);
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Cancel changes and close dialog (Esc)"));
  cmdSelectAll = MakeDialogButton(this, QStringLiteral("cmdSelectAll"), QStringLiteral("&Select All"));
  cmdDeselectAll = MakeDialogButton(this, QStringLiteral("cmdDeselectAll"), QStringLiteral("&Deselect All"));
  cmdHelp = MakeDialogButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"),
                             QStringLiteral("Display help file (F1)"));

  auto* grid = new QGridLayout;
  grid->addWidget(lblGen[1], 0, 0, 1, 2);
  grid->addWidget(lblGen[2], 0, 2, 1, 2);
  grid->addWidget(lblGen[3], 1, 0);
  grid->addWidget(lblServer1, 1, 1);
  grid->addWidget(lblGen[4], 1, 2);
  grid->addWidget(lblServer2, 1, 3);
  grid->addWidget(lblGen[5], 2, 0);
  grid->addWidget(lblDb1, 2, 1);
  grid->addWidget(lblGen[6], 2, 2);
  grid->addWidget(lblDb2, 2, 3);
  grid->addWidget(pvlSqlObj[0], 3, 0, 1, 2);
  grid->addWidget(pvlSqlObj[1], 3, 2, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);

  QHBoxLayout* buttons = MakeButtonRow({cmdSelectAll, cmdDeselectAll}, {cmdOK, cmdCancel, cmdHelp});

  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen[0]);
  v->addWidget(lblObjectType);
  v->addLayout(grid, 1);
  v->addLayout(buttons);
  resize(620, 460);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdSelectAll, &QPushButton::clicked, this, [this] {
    for (PVListBox* list : pvlSqlObj) SetAllPVListBoxItemsChecked(*list, true);
  });
  connect(cmdDeselectAll, &QPushButton::clicked, this, [this] {
    for (PVListBox* list : pvlSqlObj) SetAllPVListBoxItemsChecked(*list, false);
  });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpTopic); });
}

void frmListObjects::ShowUp(ListObjectsShowUpArgs& args) {
  m_dbName1 = args.pstrDbName1;
  m_dbName2 = args.pstrDbName2;
  menmObjectType = args.penmObjectType;
  m_typeName = ObjectTypePlural(menmObjectType);
  args.pblnOK = false;
  args.pblnAllSelected = false;
  args.plngSelCountSource = 0;
  args.plngSelCountTarget = 0;
  args.parrSource.clear();
  args.parrTarget.clear();
  mblnOK = false;
  m_countSource = m_countTarget = 0;

  Form_Load();
  exec();

  args.pblnOK = mblnOK;
  args.plngSelCountSource = m_countSource;
  args.plngSelCountTarget = m_countTarget;
  if (mblnOK) {
    args.parrSource = m_source;
    args.parrTarget = m_target;
    args.pblnAllSelected = m_countSource == m_listedSource && m_countTarget == m_listedTarget;
  }
}

void frmListObjects::Form_Load() {
  SetScreenPointer(vbHourglass);
  sedTextDummy->hide();
  lblServer1->setText(gt_Serv[0].strName);
  lblServer2->setText(gt_Serv[1].strName);
  lblDb1->setText(m_dbName1);
  lblDb2->setText(m_dbName2);
  lblObjectType->setText(m_typeName.toUpper());
  const QString dbs[2] = {m_dbName1, m_dbName2};
  for (int side = 0; side < 2; ++side) {
    SetScreenPointer(vbHourglass);
    PVListBox& list = *pvlSqlObj[side];
    list.setTag(QStringLiteral("OFF"));
    list.setRows(g_loader(gt_Serv[side], menmObjectType, dbs[side], side));
    list.setTag(QString());
  }
}

void frmListObjects::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (mblnActivated) return;
  QTimer::singleShot(0, this, [this] {
    if (mblnActivated) return;
    mblnActivated = true;
    SetScreenPointer(vbDefault);
    QApplication::processEvents();
  });
}

void frmListObjects::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    cmdHelp->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmListObjects::MirrorCheck(int side, int row, bool checked) {
  PVListBox& other = *pvlSqlObj[1 - side];
  if (pvlSqlObj[side]->tag() == QLatin1String("OFF") || other.tag() == QLatin1String("OFF")) return;
  const QString name = pvlSqlObj[side]->subItem(row, 0);
  for (int r = 0; r < other.listCount(); ++r) {
    if (other.subItem(r, 0) == name) {
      other.setChecked(r, checked);
      return;
    }
  }
}

void frmListObjects::cmdOK_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  const qint32 source = CountCheckedPVListBoxItems(*pvlSqlObj[0]);
  const qint32 target = CountCheckedPVListBoxItems(*pvlSqlObj[1]);
  QString message;
  if (source == 0 && target == 0)
    message = QStringLiteral("Please select at least one object or click Cancel button.");
  else if (source == 0)
    message = QStringLiteral("Please select at least one object in Source database or click Cancel button.");
  else if (target == 0)
    message = QStringLiteral("Please select at least one object in Target database or click Cancel button.");
  if (!message.isEmpty()) {
    MsgBox(message, vbOKOnly | vbInformation);
    mblnBusy = false;
    return;
  }
  m_source = PickedEntries(*pvlSqlObj[0], gt_Serv[0], m_dbName1, menmObjectType);
  m_target = PickedEntries(*pvlSqlObj[1], gt_Serv[1], m_dbName2, menmObjectType);
  m_countSource = qint32(m_source.size());
  m_countTarget = qint32(m_target.size());
  m_listedSource = pvlSqlObj[0]->listCount();
  m_listedTarget = pvlSqlObj[1]->listCount();
  mblnOK = true;
  mblnBusy = false;
  accept();
}
