/*
 * Builds the translated status lines and tooltips for audio capture from one of two sets of
 * definitions, picked at compile time by Q_OS_WIN. That macro comes from Qt's headers, so this
 * include has to stay above the #ifdef. Both sets define the same functions, so callers pass the
 * service name on either platform, and a change to a signature has to be made in both.
 */
#include "scope/capturetexts.h"

#ifdef Q_OS_WIN

QString CaptureTexts::ready(const QString&) {
    return tr("WASAPI: ready - play a track");
}

QString CaptureTexts::connecting(const QString&) {
    return tr("Connecting to default Windows audio output...");
}

QString CaptureTexts::outputMix(const QString&, int sampleRate) {
    return tr("WASAPI output mix - %1 Hz - stereo - dBFS").arg(sampleRate);
}

QString CaptureTexts::noPackets(const QString&) {
    return tr("WASAPI: no audio packets - check output device or reconnect");
}

QString CaptureTexts::error(const QString&, const QString& message) {
    return tr("WASAPI error: %1").arg(message);
}

QString CaptureTexts::modeTip(const QString&) {
    return tr("Choose an audio visualization. All modes share one WASAPI capture.");
}

QString CaptureTexts::statusTip(const QString&) {
    return tr("Captures the default Windows output mix, which may contain sounds from other "
              "applications. Nothing is recorded or played back by this analyzer.");
}

QString CaptureTexts::lissajousTip(const QString&) {
    return tr("Stereo X/Y vectorscope from the Windows output mix. Equal axis scale, "
              "soft-clipped display.");
}

#else

QString CaptureTexts::ready(const QString& service) {
    // The name goes in after tr(), so the translation is looked up by the fixed text with its
    // marker.
    return tr("%1: ready - play a track").arg(service);
}

QString CaptureTexts::connecting(const QString& service) {
    return tr("Connecting to the default %1 output...").arg(service);
}

QString CaptureTexts::outputMix(const QString& service, int sampleRate) {
    // Each arg() fills the lowest marker left, so the service must come before the rate.
    return tr("%1 default output - %2 Hz - stereo - dBFS").arg(service).arg(sampleRate);
}

QString CaptureTexts::noPackets(const QString& service) {
    return tr("%1: no audio packets - check output device or reconnect").arg(service);
}

QString CaptureTexts::error(const QString& service, const QString& message) {
    // Both strings go in at once, so a "%2" inside the service name stays as text; chained calls
    // would replace it with the message.
    return tr("%1 error: %2").arg(service, message);
}

QString CaptureTexts::modeTip(const QString& service) {
    return tr("Choose an audio visualization. All modes share one %1 capture.").arg(service);
}

QString CaptureTexts::statusTip(const QString& service) {
    return tr("Captures the mix of the default %1 output, which may contain sounds from other "
              "applications. Nothing is recorded or played back by this analyzer.")
        .arg(service);
}

QString CaptureTexts::lissajousTip(const QString& service) {
    return tr("Stereo X/Y vectorscope from the mix of the default %1 output. Equal axis scale, "
              "soft-clipped display.")
        .arg(service);
}

#endif
