# Everything miv.exe needs on a Windows machine with nothing else installed goes
# beside it at `cmake --install`: the plugins of the Qt modules it links, Qt's
# Russian translation, and every DLL that these import from Qt's or the
# compiler's folders. Found by the build itself, since windeployqt is built
# only on Windows hosts.
#
# The named mutex that miv.exe holds while it runs and the installer looks for.
set(MIV_RUNNING_MUTEX "Miv.Running" CACHE INTERNAL "The mutex by which the installer finds a running Miv")

# miv_deploy_windows(TARGET MODULE...)
function(miv_deploy_windows target)
    set(modules ${ARGN})
    install(TARGETS ${target} RUNTIME DESTINATION .)
    # The same sources give the same miv.exe: no link time in its header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_link_options(${target} PRIVATE LINKER:--no-insert-timestamp)
    endif()

    # A plugin is a DLL that Qt opens by its folder (platforms/, styles/...).
    set(plugin_files)
    foreach(module IN LISTS modules)
        get_target_property(plugins Qt6::${module} _qt_plugins)
        foreach(plugin IN LISTS plugins)
            if(NOT TARGET Qt6::${plugin})
                continue()
            endif()
            get_target_property(type Qt6::${plugin} QT_PLUGIN_TYPE)
            install(IMPORTED_RUNTIME_ARTIFACTS Qt6::${plugin} LIBRARY DESTINATION plugins/${type})
            list(APPEND plugin_files "$<TARGET_FILE:Qt6::${plugin}>")
        endforeach()
    endforeach()

    # The window's Qt texts (the box's buttons, the fields' context menu) are Russian.
    find_file(MIV_QT_TRANSLATION qtbase_ru.qm PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}"
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT MIV_QT_TRANSLATION)
        message(FATAL_ERROR "qtbase_ru.qm is not in ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}: "
            "install Qt's translations with the Qt libraries")
    endif()
    install(FILES ${MIV_QT_TRANSLATION} DESTINATION translations)
    # Qt looks for its plugins and translations under the program's own folder.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)

    # The folders a DLL is looked for in: Qt's, and the compiler's libraries
    # (libstdc++, libgcc, winpthread for mingw).
    set(folders "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_CXX_COMPILER} -print-search-dirs
            OUTPUT_VARIABLE search COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCH "libraries: =([^\n]*)" _ "${search}")
        string(REPLACE ":" ";" compiler_folders "${CMAKE_MATCH_1}")
        list(APPEND folders ${compiler_folders})
    elseif(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        include(InstallRequiredSystemLibraries)
    endif()
    install(CODE "
        set(miv_executables \"$<TARGET_FILE:${target}>\")
        set(miv_modules \"${plugin_files}\")
        set(miv_folders \"${folders}\")
        set(miv_objdump \"${CMAKE_OBJDUMP}\")
        set(miv_strip \"${CMAKE_STRIP}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/MivRuntimeFiles.cmake\")")
endfunction()
