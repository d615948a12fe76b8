#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class AlbumCanvas;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

// The "Album" tab: the pictures of the current track's folder, one decoded at a
// time, with stepping, a slideshow and a full-screen window.
class AlbumView : public QWidget {
public:
    explicit AlbumView(QWidget* parent = nullptr);
    ~AlbumView() override;

    // Rescans only when the track lies in another folder than the one shown;
    // an empty path clears the view.
    void setTrack(const QString& trackPath);
    bool hasImage() const { return !currentImage.isNull(); }
    // The file of the picture on show, empty when none is.
    QString shownPicturePath() const {
        return hasImage() && index >= 0 && index < images.size() ? images.at(index) : QString();
    }
    // Called whenever another picture, or none, comes on show.
    void setPictureChanged(std::function<void()> handler) { pictureChanged = std::move(handler); }
    bool isFullScreenOpen() const { return fullScreenWindow != nullptr; }
    void closeFullScreen();
    // While suppressed the full-screen window is closed and cannot be opened.
    void setFullScreenSuppressed(bool suppressed);
    void saveSettings() const;

private:
    void buildControls();
    void rescan();
    void clear();
    void showPicture(int position, int direction);
    void step(int direction);
    void restartSlideshow();
    void fadeTick();
    void feedCanvases();
    void updateControls();
    void openFullScreen();
    QString placeholderText() const;

    QString folder;
    QStringList images;
    int index = -1;
    QImage currentImage;
    QImage previousImage;
    QElapsedTimer fadeClock;
    AlbumCanvas* canvas = nullptr;
    AlbumCanvas* fullScreenCanvas = nullptr;
    QDialog* fullScreenWindow = nullptr;
    QLabel* caption = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* fullScreenButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QCheckBox* slideshowCheck = nullptr;
    QSpinBox* secondsSpin = nullptr;
    QTimer* slideshowTimer = nullptr;
    QTimer* fadeTimer = nullptr;
    std::function<void()> pictureChanged;
};
