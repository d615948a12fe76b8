#pragma once

class QApplication;

// The process set-up around the one QApplication, shared by main and the
// benchmarks that must run the program as it really starts (the high-DPI
// policy decides the device pixel ratio every view paints at).
class ApplicationStartup {
public:
    // Before the application object exists: the media back end, the
    // high-DPI policy and the software OpenGL's thread count.
    static void prepareProcess();
    // Sets the software rasteriser's worker threads unless the user did;
    // must run before the OpenGL driver loads.
    static void limitSoftwareRasterizerThreads();
    static constexpr const char* softwareRasterizerThreadsVariable = "LP_NUM_THREADS";
    static constexpr int softwareRasterizerThreads = 2;
    // Right after it exists: style, identity and icon.
    static void configureApplication();
    // Organisation, name and version: the settings' and the help's identity.
    static void setIdentity();
};
