/*
 * Creates one side's controls directly on the shared parent, each named with the side as suffix so
 * that MainLayout finds its place by object name. Captions, tool tips and access keys differ
 * between the source side 0 and the target side 1. bindPlaces then hands every control to the
 * layout, which moves it at once.
 */
#include "mainwindow/forms/MainPanel.h"

#include "mainwindow/forms/MainLayout.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Example: Named("lblGen", 4 + 1) gives "lblGen_5".
QString Named(const char* name, int index) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

// The new widget belongs to its Qt parent; the object name set here is the key MainLayout looks
// its place up by.
template <class W>
W* Make(QWidget* parent, const QString& name) {
  auto* w = new W(parent);
  w->setObjectName(name);
  return w;
}

QLabel* Caption(QWidget* parent, const QString& name, const QString& text) {
  auto* l = Make<QLabel>(parent, name);
  l->setText(text);
  return l;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = Make<QPushButton>(parent, name);
  b->setText(text);
  b->setToolTip(tip);
  return b;
}

// Text stays empty; the icon comes from the application style's standard set.
QPushButton* PictureButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
  QPushButton* b = Button(parent, name, QString(), tip);
  b->setIcon(QApplication::style()->standardIcon(icon));
  return b;
}

}  // namespace

MainPanel::MainPanel(QWidget* parent, int side) : m_side(side) {
  const bool source = side == 0;
  // Side 0 gets lblGen_4, lblGen_2 and lblGen_0; side 1 gets lblGen_5, lblGen_3 and lblGen_1.
  lblServer = Caption(parent, Named("lblGen", 4 + side),
                      source ? QStringLiteral("SQL Server - Source") : QStringLiteral("SQL Server - Target"));
  lblDatabase = Caption(parent, Named("lblGen", 2 + side), QStringLiteral("Database"));
  lblOwner = Caption(parent, Named("lblGen", side), QStringLiteral("Owner"));

  cmbServerNew = Make<CodeJockCombo>(parent, Named("cmbServerNew", side));
  cmbServerNew->setToolTip(QStringLiteral("Select server"));
  pvlDb = Make<PVListBox>(parent, Named("pvlDb", side));
  pvlDb->setColumnCount(1);
  pvlDb->setCheckBoxes(false);
  cmbOwners = Make<CodeJockCombo>(parent, Named("cmbOwners", side));
  cmbOwners->setToolTip(QStringLiteral("Select owner of database object"));

  cmdDbInfo = PictureButton(parent, Named("cmdDbInfo", side), QStyle::SP_FileDialogInfoView,
                            source ? QStringLiteral("Database information (F10)")
                                   : QStringLiteral("Database information (F11)"));
  lblDbInfo = Caption(parent, Named("lblDbInfo", side), QStringLiteral("Database Info"));

  pvlSqlObj = Make<PVListBox>(parent, Named("pvlSqlObj", side));
  pvlSqlObj->setColumnCount(3);
  pvlSqlObj->setCheckBoxes(false);
  {
    // The date and the id always show whole; the name takes the rest.
    QHeaderView* h = pvlSqlObj->header();
    // Without turning this off the last column would also stretch, competing with the name column.
    h->setStretchLastSection(false);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    h->setSectionResizeMode(1, QHeaderView::Fixed);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    const QFontMetrics fm(pvlSqlObj->font());
    // The fixed columns are measured from sample text in the list's own font, plus 16 and 12
    // pixels of margin, so they follow font changes made before this point.
    h->resizeSection(1, fm.horizontalAdvance(QStringLiteral("8888-88-88 88:88:88")) + 16);
    h->resizeSection(2, fm.horizontalAdvance(QStringLiteral("8888888888")) + 12);
  }
  // The filter caption is created flat and hidden.
  srtFiltering = Button(parent, Named("srtFiltering", side), QStringLiteral("Filtered"), QString());
  srtFiltering->setFlat(true);
  srtFiltering->hide();
  cmdFilterBySchema = PictureButton(parent, Named("cmdFilterBySchema", side), QStyle::SP_FileDialogListView,
                                    QStringLiteral("Filter by Schema"));
  cmdAnalyzeData = PictureButton(parent, Named("cmdAnalyzeData", side), QStyle::SP_FileDialogContentsView,
                                 QStringLiteral("Analyze Data in Table"));
  cmdFind = PictureButton(parent, Named("cmdFind", side), QStyle::SP_FileDialogDetailedView,
                          QStringLiteral("Find Object"));

  sedText = Make<SyntaxEditPane>(parent, Named("sedText", side));

  // The ampersand sits before a different letter on each side, so the two copy buttons and the two
  // view buttons get different access keys.
  cmdCopyClip = Button(parent, Named("cmdCopyClip", side),
                       source ? QStringLiteral("C&opy To Clipboard ") : QStringLiteral("Co&py To Clipboard "),
                       QString());
  cmdViewData = Button(parent, Named("cmdViewData", side),
                       source ? QStringLiteral("&View Data   ") : QStringLiteral("Vie&w Data   "), QString());

  cmdNonExistent = Button(parent, Named("cmdNonExistent", side), QStringLiteral("Non-existent"), QString());
  cmdFilterByOwner = PictureButton(parent, Named("cmdFilterByOwner", side), QStyle::SP_FileDialogListView,
                                   QStringLiteral("Filter by Owner"));
  cmdCopyToFile = Button(parent, Named("cmdCopyToFile", side), QStringLiteral("Copy To File"), QString());
}

// Nineteen controls are bound by object name, so renaming a control without its design entry
// leaves it at an empty rectangle.
void MainPanel::bindPlaces(MainLayout& layout) const {
  QWidget* const controls[] = {lblServer, lblDatabase,  lblOwner,          cmbServerNew,   pvlDb,
                               cmbOwners, cmdDbInfo,    lblDbInfo,         pvlSqlObj,      srtFiltering,
                               cmdFilterBySchema,       cmdAnalyzeData,    cmdFind,        sedText,
                               cmdCopyClip, cmdViewData, cmdNonExistent,   cmdFilterByOwner, cmdCopyToFile};
  for (QWidget* w : controls) layout.bind(w->objectName(), w);
}
