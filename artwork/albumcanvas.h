#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// Paints the album picture letterboxed, cross-fading from the previous one, or
// a record-disc placeholder when there is no picture.
class AlbumCanvas : public QWidget {
public:
    explicit AlbumCanvas(QWidget* parent = nullptr);

    // fade runs from 0 (only previous visible) to 1 (only current visible).
    void setImages(const QImage& current, const QImage& previous, double fade,
                   const QString& placeholder);

    const QImage& currentImage() const { return current; }
    const QImage& previousImage() const { return previous; }
    double fadeProgress() const { return fade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage current;
    QImage previous;
    double fade = 1.0;
};
