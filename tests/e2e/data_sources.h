// The end-to-end runs' data sources: the shipped data as a folder and as
// the archive of it, for runs made from each (the game itself is built by
// TestGame, support/game.h).
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// The two ways the shipped data reach the game, for runs made from each.
struct DataSource {
    const char* label;
    const char* root;
};

inline void PrintTo(const DataSource& s, std::ostream* os) { *os << s.label << " " << s.root; }

inline const DataSource dataSources[] = {{"Folder", PL_SOURCE_DATA}, {"Zip", PL_DATA_ZIP}};
inline std::string sourceName(const testing::TestParamInfo<DataSource>& info) { return info.param.label; }

}  // namespace testing_support
