#pragma once

#include <QString>

// The user guide describes what the system it runs on offers: a part written
// between <!--linux--> and <!--/linux--> is shown on Linux only, one between
// <!--windows--> and <!--/windows--> on Windows only; everything else on both.
// The markers are HTML comments, so a page read elsewhere shows every part.
class PlatformSections {
public:
    enum class Platform { Linux, Windows };

    // The platform this build runs on.
    static Platform current();
    // html with the other platforms' parts (and every marker) taken out.
    static QString keep(const QString& html, Platform platform);
};
