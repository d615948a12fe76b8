/*
 * Fills the coefficient table and adds up its sum in the same pass, so that the two match after
 * each resize.
 */
#include "scope/analysis/hannwindow.h"

#include <algorithm>
#include <cmath>

HannWindow::HannWindow(int size) {
    setSize(size);
}

void HannWindow::setSize(int size) {
    coefficients.resize(std::max(0, size));
    coefficientSum = 0.0;
    // The general formula would divide by size - 1 = 0 here.
    if (size == 1) {
        coefficients[0] = 1.0;
        coefficientSum = 1.0;
        return;
    }
    for (int i = 0; i < size; ++i) {
        coefficients[i] = 0.5 * (1.0 - std::cos(2.0 * M_PI * i / (size - 1)));
        coefficientSum += coefficients[i];
    }
}
