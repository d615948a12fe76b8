#pragma once

class QApplication;

// The process set-up around the one QApplication, shared by main and the
// benchmarks that must run the program as it really starts (the high-DPI
// policy decides the device pixel ratio every view paints at).
class ApplicationStartup {
public:
    // Before the application object exists: the media back end and the
    // high-DPI policy.
    static void prepareProcess();
    // Right after it exists: style, identity and icon.
    static void configureApplication();
    // Organisation, name and version: the settings' and the help's identity.
    static void setIdentity();
};
