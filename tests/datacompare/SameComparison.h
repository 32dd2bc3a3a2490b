#pragma once
// Two comparisons of the same rows, one expected to find what the other did:
// every figure, grid row and kept difference alike.
#include <gtest/gtest.h>

#include "datacompare/DataChangeSet.h"
#include "datacompare/DiffGrid.h"
#include "datacompare/RecordCompare.h"

inline void ExpectSameComparison(const RecordCompareResult& x, const DiffGridModel& gx, const DataChangeSet& cx,
                                 const RecordCompareResult& y, const DiffGridModel& gy, const DataChangeSet& cy) {
  EXPECT_EQ(x.enmOutcome, y.enmOutcome);
  EXPECT_EQ(x.strError, y.strError);
  EXPECT_EQ(x.lngDiffRecsCount, y.lngDiffRecsCount);
  EXPECT_EQ(x.lngDiffRowsInGrid, y.lngDiffRowsInGrid);
  EXPECT_EQ(x.lngSourceOnly, y.lngSourceOnly);
  EXPECT_EQ(x.lngTargetOnly, y.lngTargetOnly);
  EXPECT_EQ(x.lngMatched, y.lngMatched);
  EXPECT_EQ(x.lngDuplicateKeysSource, y.lngDuplicateKeysSource);
  EXPECT_EQ(x.lngDuplicateKeysTarget, y.lngDuplicateKeysTarget);
  EXPECT_EQ(x.arrKeysUsed1, y.arrKeysUsed1);
  EXPECT_EQ(x.arrKeysUsed2, y.arrKeysUsed2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gx.Stat(i), gy.Stat(i)) << "stat " << i;
  ASSERT_EQ(gx.Rows(), gy.Rows());
  for (qint32 r = 1; r < gx.Rows(); ++r) {
    const DiffGridRow &p = gx.Row(r), &q = gy.Row(r);
    EXPECT_EQ(p.lngRowNumber, q.lngRowNumber) << "grid row " << r;
    EXPECT_EQ(p.lngBackColor, q.lngBackColor) << "grid row " << r;
    EXPECT_EQ(p.values, q.values) << "grid row " << r;
    EXPECT_EQ(p.texts, q.texts) << "grid row " << r;
    EXPECT_EQ(p.redCells, q.redCells) << "grid row " << r;
  }
  EXPECT_EQ(cx.Found().Total(), cy.Found().Total());
  EXPECT_EQ(cx.Found().lngDelete, cy.Found().lngDelete);
  EXPECT_EQ(cx.Held().Total(), cy.Held().Total());
  ASSERT_EQ(cx.Count(), cy.Count());
  for (qint32 i = 0; i < cx.Count(); ++i) {
    const DataChange &p = cx.At(i), &q = cy.At(i);
    EXPECT_EQ(p.lngRowNumber, q.lngRowNumber) << "change " << i;
    EXPECT_EQ(p.lngKind, q.lngKind) << "change " << i;
    EXPECT_EQ(p.values, q.values) << "change " << i;
    EXPECT_EQ(p.redCells, q.redCells) << "change " << i;
    EXPECT_EQ(p.targetKey, q.targetKey) << "change " << i;
  }
}
