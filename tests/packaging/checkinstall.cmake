file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/ondavox
        share/applications/com.studioarvenna.Ondavox.desktop
        share/icons/hicolor/48x48/apps/ondavox.png
        share/icons/hicolor/64x64/apps/ondavox.png
        share/icons/hicolor/128x128/apps/ondavox.png
        share/icons/hicolor/256x256/apps/ondavox.png
        share/man/man1/ondavox.1
        share/metainfo/com.studioarvenna.Ondavox.metainfo.xml)
    if(NOT EXISTS "${PREFIX}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate
    "${PREFIX}/share/applications/com.studioarvenna.Ondavox.desktop" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate failed")
endif()
execute_process(COMMAND appstreamcli validate --no-net
    "${PREFIX}/share/metainfo/com.studioarvenna.Ondavox.metainfo.xml" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed")
endif()

# "Open with" for the program's files, and the files handed over as URLs.
file(READ "${PREFIX}/share/applications/com.studioarvenna.Ondavox.desktop" entry)
foreach(line "Exec=ondavox %U" "StartupWMClass=Ondavox"
        "MimeType=audio/mpeg;audio/x-wav;audio/wav;audio/x-mpegurl;application/vnd.apple.mpegurl;")
    string(FIND "${entry}" "${line}\n" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "desktop entry lacks: ${line}")
    endif()
endforeach()
# Every screenshot the software centre shows is one of docs/screenshots.
file(READ "${PREFIX}/share/metainfo/com.studioarvenna.Ondavox.metainfo.xml" metainfo)
string(REGEX MATCHALL "/screenshots/[^<]+\\.png</image>" shots "${metainfo}")
list(LENGTH shots count)
if(count EQUAL 0)
    message(FATAL_ERROR "the metainfo has no screenshots")
endif()
foreach(shot IN LISTS shots)
    string(REGEX REPLACE "</image>$" "" shot "${shot}")
    if(NOT EXISTS "${SOURCE_DIR}/docs${shot}")
        message(FATAL_ERROR "screenshot not in docs/: ${shot}")
    endif()
endforeach()

# The AppStream release is the version of project().
string(FIND "${metainfo}" "<release version=\"${VERSION}\"" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the metainfo's release is not ${VERSION}")
endif()
