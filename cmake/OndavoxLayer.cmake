# ondavox_add_layer(<name> SOURCES <files...>)
#
# A static library of one layer of the program. Sources are paths relative to
# the top of the tree, headers included. The source tree itself is on no
# layer's include path: each layer publishes a folder of forwarding headers,
# one for each of its own headers under the same relative name
# ("playlist/core/trackpath.h"), and only the targets that link the layer see that
# folder. A file that includes a header of a layer it does not link therefore
# fails to compile with "No such file", not only when something is missing at
# link time.
function(ondavox_add_layer name)
    cmake_parse_arguments(L "" "" "SOURCES" ${ARGN})
    set(sources ${L_SOURCES})
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PRIVATE ondavox_warnings)

    set(folder ${PROJECT_BINARY_DIR}/layers/${name})
    set(published)
    foreach(source IN LISTS L_SOURCES)
        if(source MATCHES "\\.h$")
            # file(CONFIGURE) rewrites only what changed, so a new configure
            # run does not rebuild everything.
            file(CONFIGURE OUTPUT ${folder}/${source}
                CONTENT "#include \"${PROJECT_SOURCE_DIR}/${source}\"\n" @ONLY)
            list(APPEND published ${folder}/${source})
        endif()
    endforeach()
    # A header that left the layer must not stay visible through it.
    file(GLOB_RECURSE stale ${folder}/*.h)
    if(published)
        list(REMOVE_ITEM stale ${published})
    endif()
    if(stale)
        file(REMOVE ${stale})
    endif()
    target_include_directories(${name} PUBLIC ${folder})
    # The layer's files, for scripts/check-layers, which holds each one to
    # the folder of its layer.
    list(JOIN L_SOURCES "\n" source_lines)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers/${name}.sources
        CONTENT "${source_lines}\n" @ONLY)
    # The include path the layer's sources get, for scripts/check-layers.
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/${name}.includes
        CONTENT "$<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,\n>\n")
endfunction()
