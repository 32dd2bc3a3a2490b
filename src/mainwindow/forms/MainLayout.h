#pragma once
// Places of the main window's panel controls in twips, as the form was
// designed, and the rules that move and stretch them: the compact arrangement
// for 640 x 480 screens, the panel header rows, the design record taken at
// the end of loading, and the resize pass that grows controls from that record
// (never below it).
//
// Names are the controls' object names ("sedText_0", "linDivision"). A line
// has its x in left, its upper end in top and its length in height.
#include <QHash>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QWidget;

enum WindowStateCode : int { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// Halves go to the even neighbour: 22.5 gives 22, 7.5 gives 8.
qint32 RoundTwips(double value);

class MainLayout {
 public:
  struct DesignRecord {
    qint32 mlngTextWidth = 0;
    qint32 mlngTargetLeft = 0;
    qint32 mlngFormWidth = 0;
    qint32 mlngFormHeight = 0;
    qint32 mlngDivisionX = 0;
    qint32 mlngTargetDbLeft = 0;
    qint32 mlngSourceDbLeft = 0;
    qint32 mlngTargetViewDataLeft = 0;
    qint32 mlngTextHeight = 0;
    qint32 mlngButtonsTop = 0;
    qint32 mlngDivisionBottom = 0;
    // The object lists' height: the lists and the panes share the height.
    qint32 mlngListHeight = 0;
  };

  // Form coordinates; the widgets' parent begins at clientTop (below the
  // menu bar and the toolbar strip).
  explicit MainLayout(qint32 clientTop = 1050);

  // The window whose size the rules read and set (none in pure layout use).
  void setForm(QWidget* form) { m_form = form; }
  // The widget that shows a place; it is moved at once to the place.
  void bind(const QString& name, QWidget* widget);

  QRect rect(const QString& name) const { return m_places.value(name); }
  qint32 left(const QString& name) const { return rect(name).x(); }
  qint32 top(const QString& name) const { return rect(name).y(); }
  qint32 width(const QString& name) const { return rect(name).width(); }
  qint32 height(const QString& name) const { return rect(name).height(); }
  qint32 bottom(const QString& name) const { return top(name) + height(name); }  // lower end of a line
  void setLeft(const QString& name, qint32 v);
  void setTop(const QString& name, qint32 v);
  void setWidth(const QString& name, qint32 v);
  void setHeight(const QString& name, qint32 v);
  // Moves the upper or the lower end of a line, the other end staying.
  void setLineTop(const QString& name, qint32 y);
  void setLineBottom(const QString& name, qint32 y);
  // Column widths of the object lists, in the list's own unit (pixels).
  qint32 columnWidth(const QString& name, int column) const;
  void setColumnWidth(const QString& name, int column, qint32 width);

  // Window size in twips as the rules last set it or the form reports it.
  qint32 formWidth() const;
  qint32 formHeight() const;
  void setFormSize(qint32 width, qint32 height);

  const QString& formTag() const { return m_formTag; }
  void setFormTag(const QString& tag) { m_formTag = tag; }
  qint32 lastWindowState() const { return mlngLastWindowState; }
  const DesignRecord& design() const { return m_design; }

  void SetPositionsFor640x480();
  void SetPanelHeaderPositions(bool showOwners);
  void GetDesignDimensions();
  // The resize pass; the caller has checked the first activation already.
  void Form_Resize(qint32 width, qint32 height, int windowState);
  void RestoreDefaultPositions(int windowState);
  qint32 CalcLeftPosForSourceDbList() const;

  // The share of the lists in the height the lists and the panes have
  // together (0..1); below 0 the default: the lists get half of any height
  // the window has beyond the record. Applied at once.
  double listShare() const { return m_listShare; }
  void setListShare(double share);
  // The splitter between lists and panes dragged to this list height (twips);
  // kept between the smallest list and the smallest pane.
  void dragListHeight(qint32 listHeight);

 private:
  void apply(const QString& name);
  void placeSmallButtons(qint32 paneWidth, qint32 targetLeft);
  // Lists, the rows under them, the panes and the splitters for a height
  // growth of `growth` twips beyond the record.
  void applyHeightSplit(qint32 growth);
  void placeSplitters();

  qint32 m_clientTop;
  QHash<QString, QRect> m_places;
  QHash<QString, QWidget*> m_widgets;
  QHash<QString, qint32> m_columns;  // "name/col"
  QWidget* m_form = nullptr;
  qint32 m_formWidth = 11700;
  qint32 m_formHeight = 7860;
  QString m_formTag;
  qint32 mlngLastWindowState = kStateNormal;
  DesignRecord m_design;
  QHash<QString, qint32> m_designTops;  // controls the split moves down
  double m_listShare = -1.0;
};
