# Windows settings of the build (mingw-w64 cross build or native).
enable_language(RC)

# The Windows C runtime declares M_PI and the other math constants only with
# _USE_MATH_DEFINES, and -std=c++17 (strict ANSI) hides them on mingw-w64 too.
# Defined for every target, so no source depends on which header came first.
add_compile_definitions(_USE_MATH_DEFINES)

# Cross-built tests run under Wine through a wrapper that keeps Wine's own
# processes off CTest's output pipe.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/scripts/wine-test-run)
endif()

# Qt's own Italian catalogues (standard buttons, context menus): the Qt for
# Windows SDK has none, and Debian's qttranslations5-l10n holds the same
# platform-independent files. They are copied into translations/ beside the
# program, where the program looks for them and the package takes them from.
set(ONDAVOX_QT_CATALOGUE_SOURCE "/usr/share/qt5/translations" CACHE PATH
    "Folder with Qt's .qm catalogues (Debian: qttranslations5-l10n)")
set(ONDAVOX_QT_CATALOGUES qtbase_it.qm qtmultimedia_it.qm)
set(ONDAVOX_QT_CATALOGUE_FOLDER "${CMAKE_BINARY_DIR}/translations")

# Copies the catalogues into translations/ of `folder` (the program's, or a
# test's that loads them as the program does) when `target` is built.
function(ondavox_copy_qt_catalogues target folder)
    foreach(catalogue IN LISTS ONDAVOX_QT_CATALOGUES)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/translations"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different
                "${ONDAVOX_QT_CATALOGUE_SOURCE}/${catalogue}" "${folder}/translations/${catalogue}"
            VERBATIM)
    endforeach()
endfunction()

# ondavox_windows_resources(<target>): the icon (every size Explorer and the
# task bar ask for, made from the program's 256 px PNG when it changes), the
# version information of project() and the application manifest, compiled
# into the executable with windres.
function(ondavox_windows_resources target)
    find_program(ONDAVOX_CONVERT convert REQUIRED)
    set(dir ${PROJECT_BINARY_DIR}/windows-resources)
    set(ONDAVOX_ICO ${dir}/ondavox.ico)
    set(ONDAVOX_MANIFEST ${dir}/ondavox.manifest)
    set(ONDAVOX_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    add_custom_command(OUTPUT ${ONDAVOX_ICO}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${ONDAVOX_CONVERT} ${PROJECT_SOURCE_DIR}/resources/icons/ondavox.png
            -background none -define icon:auto-resize=256,128,64,48,32,24,16 ${ONDAVOX_ICO}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/ondavox.png
        COMMENT "Making ondavox.ico")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/ondavox.manifest ${ONDAVOX_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/ondavox.rc.in ${dir}/ondavox.rc @ONLY)
    set_source_files_properties(${dir}/ondavox.rc PROPERTIES
        OBJECT_DEPENDS "${ONDAVOX_ICO};${ONDAVOX_MANIFEST}")
    target_sources(${target} PRIVATE ${dir}/ondavox.rc)
endfunction()
