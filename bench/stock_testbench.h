// SPDX-License-Identifier: MIT
#pragma once

// The test bench's three windows as a Qt developer would build them from stock widgets, the way a
// Designer form gives them: the same controls, captions, font, menu and sizes, with a QLineEdit
// where the field stands and no handlers. The peer of the start-up benchmark.

#include <memory>

class QDialog;
class QMainWindow;

struct StockTestBench {
    std::unique_ptr<QMainWindow> main;
    std::unique_ptr<QDialog> configuration; // hidden, as the program's own
    std::unique_ptr<QDialog> about;         // hidden, as the program's own

    StockTestBench();
    ~StockTestBench();
};
