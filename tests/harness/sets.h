// Comparison of two search sets field by field, for the tests that build sets in two ways.
#pragma once

#include <gtest/gtest.h>

#include "delvekit.h"

namespace dkt {

inline void ExpectSameSet(const dk::SearchSetData& a, const dk::SearchSetData& b) {
    EXPECT_EQ(a.IndexName, b.IndexName);
    EXPECT_EQ(a.IndexNum, b.IndexNum);
    EXPECT_EQ(a.DataFieldNum, b.DataFieldNum);
    EXPECT_EQ(a.Term1, b.Term1);
    EXPECT_EQ(a.Term2, b.Term2);
    EXPECT_EQ(a.IndexType, b.IndexType);
    EXPECT_EQ(a.SearchType, b.SearchType);
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Count2, b.Count2);
    EXPECT_EQ(a.MainAddr, b.MainAddr);
    EXPECT_EQ(a.Address2, b.Address2);
    EXPECT_EQ(a.Logic, b.Logic);
    EXPECT_EQ(a.AdjDist, b.AdjDist);
}

}  // namespace dkt
