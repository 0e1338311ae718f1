# Run by `cmake --install` on Windows builds (see MivWindowsDeploy.cmake):
# copies every DLL that miv_executables and miv_modules import, directly or
# through each other, from miv_folders to the install prefix.
#
# A DLL found in none of the folders must be Windows' own, which the compiler
# links through an import library (KERNEL32.dll through libkernel32.a);
# anything else would be missing on the user's machine, and stops the install.
#
# The imports are read with objdump (miv_objdump) in the C locale, whose
# headings do not change with the builder's language, and matched without
# case, as Windows matches them. Every file Miv ships imports something: one
# that shows no import read none, and stops the install too. Where the install
# strips (--strip, or CPack), every program and DLL it put in place is stripped
# with miv_strip. file(GET_RUNTIME_DEPENDENCIES) looks for lowercased
# names, which a Linux file system does not find (qt6core.dll for Qt6Core.dll);
# it serves only where there is no objdump, an MSVC build on Windows.

set(missing)
set(resolved)
if(miv_objdump)
    # Every DLL in the folders, by its name in lower case; the first folder wins.
    foreach(folder IN LISTS miv_folders)
        file(GLOB dlls LIST_DIRECTORIES false "${folder}/*.[dD][lL][lL]")
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            string(TOLOWER "${name}" name)
            if(NOT DEFINED "miv_dll_${name}")
                set("miv_dll_${name}" "${dll}")
            endif()
        endforeach()
    endforeach()

    set(pending ${miv_executables} ${miv_modules})
    set(seen)
    while(pending)
        list(POP_FRONT pending file)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C "${miv_objdump}" -p "${file}"
            OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
        if(NOT imports)
            message(FATAL_ERROR "objdump shows no DLL that ${file} imports")
        endif()
        foreach(import IN LISTS imports)
            string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
            string(STRIP "${dll}" dll)
            string(TOLOWER "${dll}" name)
            list(FIND seen "${name}" done)
            if(NOT done EQUAL -1 OR name MATCHES "^(api|ext)-ms-")
                continue()
            endif()
            list(APPEND seen "${name}")
            if(DEFINED "miv_dll_${name}")
                list(APPEND resolved "${miv_dll_${name}}")
                list(APPEND pending "${miv_dll_${name}}")
                continue()
            endif()
            string(REGEX REPLACE "\\.dll$" "" stem "${name}")
            set(system FALSE)
            foreach(folder IN LISTS miv_folders)
                if(EXISTS "${folder}/lib${stem}.a")
                    set(system TRUE)
                    break()
                endif()
            endforeach()
            if(NOT system)
                list(APPEND missing "${dll}")
            endif()
        endforeach()
    endwhile()
else()
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES ${miv_executables}
        MODULES ${miv_modules}
        DIRECTORIES ${miv_folders}
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        POST_EXCLUDE_REGEXES "[/\\\\][Ss]ystem32[/\\\\]"
        RESOLVED_DEPENDENCIES_VAR resolved
        UNRESOLVED_DEPENDENCIES_VAR missing)
endif()

if(missing)
    message(FATAL_ERROR "miv.exe needs ${missing}, found in none of: ${miv_folders}")
endif()
file(INSTALL ${resolved} DESTINATION "${CMAKE_INSTALL_PREFIX}")

if(CMAKE_INSTALL_DO_STRIP AND miv_strip)
    file(GLOB_RECURSE binaries LIST_DIRECTORIES false
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.[dD][lL][lL]" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.[eE][xX][eE]")
    foreach(binary IN LISTS binaries)
        execute_process(COMMAND "${miv_strip}" --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
