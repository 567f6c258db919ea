#pragma once

// Which rows of a test function this run takes. A function whose rows take
// long (lessons played to their end, a sound server held for minutes) is run
// by CTest as parts of its own (ROWS in tests/CMakeLists.txt), in parallel,
// each part taking every parts-th row from its own on: QUILLON_TEST_ROWS is
// "part/parts". Without it, every row is this run's. Its data function counts
// its rows as it makes them and makes only those that are Mine.
class TestRows {
public:
    // Whether the row counted by index (0 on) is this run's.
    static bool Mine(int index);
};
