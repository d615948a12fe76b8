#pragma once

#include <QVector>

// Symmetric Hann window w[i] = 0.5 (1 - cos(2 pi i / (N - 1))) and the sum of
// its coefficients, which normalises spectrum magnitudes to full scale.
class HannWindow {
public:
    explicit HannWindow(int size = 0);
    void setSize(int size);
    int size() const { return coefficients.size(); }
    const QVector<double>& values() const { return coefficients; }
    double sum() const { return coefficientSum; }

private:
    QVector<double> coefficients;
    double coefficientSum = 0.0;
};
