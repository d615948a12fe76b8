file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/ondavox
        share/applications/com.studioarvenna.Ondavox.desktop
        share/icons/hicolor/256x256/apps/ondavox.png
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
