#pragma once

#include <QCoreApplication>
#include <QString>

// The visualization panel's texts that name the capture service. On Windows
// they name WASAPI and the Windows output mix, as they always have; on Linux
// the service in use (`service`, "PulseAudio" or "PipeWire") and its default
// output.
class CaptureTexts {
    Q_DECLARE_TR_FUNCTIONS(CaptureTexts)

public:
    static QString ready(const QString& service);
    static QString connecting(const QString& service);
    static QString outputMix(const QString& service, int sampleRate);
    static QString noPackets(const QString& service);
    static QString error(const QString& service, const QString& message);
    // Tooltips: the mode combo, the status line and the vectorscope.
    static QString modeTip(const QString& service);
    static QString statusTip(const QString& service);
    static QString lissajousTip(const QString& service);
};
