// The lists of differing lines of two definition texts.
#include "compare/CompareText.h"
#include "compare/LineDiffFlag.h"
#include "compare/TableLineIndex.h"
#include "compare/modCompareObjects.h"

using namespace comparetext;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString addCrLf(const QString& s) { return s.endsWith(kCrLf) ? s : s + kCrLf; }

// Lines differ when not exactly equal and, with white space ignored, still
// not equal once collapsed (the copies compared are left collapsed).
bool linesDiffer(QString& s, QString& t, const CompareOptions& options) {
  if (s == t) return false;
  if (!options.ignoreWhitespace) return true;
  const QString blank = QStringLiteral(" ");
  s = ReplaceNonPrintableChars(s, blank);
  t = ReplaceNonPrintableChars(t, blank);
  return s != t;
}

}  // namespace

qint32 FindMatchingIndex(const QString& pstrSourceLine, const QList<CompLine>& parrTarget, qint32 plngTargetCount) {
  if (parrTarget.isEmpty()) return -1;
  return TableLineIndex(parrTarget, plngTargetCount).findMatching(pstrSourceLine);
}

bool LinesEqualIgnoringTrailingComma(const QString& pstrLine1, const QString& pstrLine2) {
  if (pstrLine1 == pstrLine2) return true;
  QString a = pstrLine1;
  QString b = pstrLine2;
  if (a.endsWith(QLatin1Char(','))) a.chop(1);
  if (b.endsWith(QLatin1Char(','))) b.chop(1);
  return trimBlanks(a) == trimBlanks(b);
}

void GetDifferences_ForTables(const QString& pstrSource, const QString& pstrTarget, QString& pstrSourceSection,
                              QString& pstrTargetSection, bool& pblnSourceDiffers, bool& pblnTargetDiffers,
                              const CompareOptions& options) {
  pblnSourceDiffers = false;
  pblnTargetDiffers = false;
  QList<CompLine> src;
  QList<CompLine> tgt;
  qint32 ns = 0;
  qint32 nt = 0;
  ConvertTestToCompLineArray(pstrSource, src, ns, true, -1);
  ConvertTestToCompLineArray(pstrTarget, tgt, nt, true, -1);
  if (src.isEmpty() || tgt.isEmpty()) return;

  const TableLineIndex index(tgt, nt);
  for (qint32 i = 1; i <= ns; ++i) {
    QString s = trimBlanks(src.at(i).Text);
    if (!options.caseSensitive) s = s.toUpper();
    if (s.isEmpty()) continue;
    const qint32 j = index.findMatching(s);
    if (j < 1) {
      src[i].Flag = ldfOnlyInSource;
      pblnSourceDiffers = true;
      pstrSourceSection += trimBlanks(src.at(i).Text) + kCrLf;
      continue;
    }
    QString t = trimBlanks(tgt.at(j).Text);
    if (t.isEmpty()) continue;
    if (!options.caseSensitive) t = t.toUpper();
    if (!linesDiffer(s, t, options)) {
      src[i].Flag = ldfSame;
      tgt[j].Flag = ldfSame;
    } else {
      src[i].Flag = ldfChanged;
      tgt[j].Flag = ldfChanged;
      pblnSourceDiffers = true;
      pblnTargetDiffers = true;
      pstrSourceSection += trimBlanks(src.at(i).Text) + kCrLf;
      pstrTargetSection += trimBlanks(tgt.at(j).Text) + kCrLf;
    }
  }
  for (qint32 j = 1; j <= nt; ++j) {
    if (tgt.at(j).Flag != ldfUnset) continue;
    const QString t = trimBlanks(tgt.at(j).Text);
    if (t.isEmpty()) continue;
    tgt[j].Flag = ldfOnlyInTarget;
    pblnTargetDiffers = true;
    pstrTargetSection += t + kCrLf;
  }
}

void GetDifferences(const QString& pstrSource, const QString& pstrTarget, QString& pstrResult,
                    const QString& pstrTypeName, const CompareOptions& options, const CancelPoll& pfnCancel) {
  pstrResult.clear();
  if (pstrSource == pstrTarget) return;

  const bool tables = pstrTypeName.left(5).toLower() == QLatin1String("table");
  const QString source = addCrLf(pstrSource);
  const QString target = addCrLf(pstrTarget);
  QString sourceSection = QStringLiteral("Differences in Source:") + kCrLf;
  QString targetSection = QStringLiteral("Differences in Target:") + kCrLf;
  bool sourceDiffers = false;
  bool targetDiffers = false;

  if (tables) {
    GetDifferences_ForTables(source, target, sourceSection, targetSection, sourceDiffers, targetDiffers, options);
  } else {
    qsizetype posS = 0;
    qsizetype posT = 0;
    qsizetype lineStartS = 0;  // start of the source line taken last
    bool sourceExhausted = false;
    bool targetExhausted = false;
    bool cancelled = false;
    for (;;) {
      if (pfnCancel && pfnCancel()) {
        cancelled = true;
        break;
      }
      const qsizetype endS = source.indexOf(kCrLf, posS);
      if (endS < 0) {
        sourceExhausted = true;
        break;
      }
      lineStartS = posS;
      QString s = source.mid(posS, endS - posS);
      posS = endS + 2;
      const qsizetype endT = target.indexOf(kCrLf, posT);
      if (endT < 0) {
        targetExhausted = true;
        break;
      }
      QString t = target.mid(posT, endT - posT);
      posT = endT + 2;

      // Compared in capitals where case does not count; listed as written.
      QString cs = s, ct = t;
      if (!options.caseSensitive) {
        cs = cs.toUpper();
        ct = ct.toUpper();
      }
      if (linesDiffer(cs, ct, options) && !LinesEqualIgnoringTrailingComma(cs, ct)) {
        if (!isBlank(s)) sourceSection += s + kCrLf;
        if (!isBlank(t)) targetSection += t + kCrLf;
        sourceDiffers = true;
        targetDiffers = true;
      }
    }
    if (pfnCancel) pfnCancel();  // lets pending events run once more; a late cancel changes nothing
    if (!cancelled) {
      // The rest goes in as it stands: possibly several lines, case and blanks kept.
      if (sourceExhausted) {
        const QString rest = target.mid(posT);
        if (!isBlank(rest) && rest != kCrLf) targetSection += rest + kCrLf;
        targetDiffers = true;
      } else if (targetExhausted) {
        const QString rest = source.mid(lineStartS);
        if (!isBlank(rest) && rest != kCrLf) sourceSection += rest + kCrLf;
        sourceDiffers = true;
      }
    }
  }

  if (sourceDiffers && targetDiffers)
    pstrResult = sourceSection + kCrLf + targetSection;
  else if (sourceDiffers)
    pstrResult = sourceSection;
  else
    pstrResult = targetSection;
}

void AppendObjectDifferencesToReport(QString& pstrDetails, const QString& pstrTypeName,
                                     const QString& pstrObjectName, qint32 plngNumber, const QString& pstrSource,
                                     const QString& pstrTarget, const CompareOptions& options,
                                     const CancelPoll& pfnCancel) {
  if (plngNumber == 1) {
    pstrDetails = kCrLf + QString(43, QLatin1Char('=')) + kCrLf + kCrLf +
                  QStringLiteral("Detailed list of differences between compared ") + pstrTypeName + kCrLf;
  }
  pstrDetails += kCrLf + QString::number(plngNumber) + QStringLiteral(". ") + pstrObjectName + kCrLf + kCrLf;
  QString differences;
  GetDifferences(pstrSource, pstrTarget, differences, pstrTypeName, options, pfnCancel);
  pstrDetails += differences;
}
