# Runs at install time (cmake --install, cpack): copies KLW_SOURCE to KLW_DESTINATIONS (below the
# install prefix), with the path of a default install's data directory,
# /usr/local/share/klockwarden/, replaced by the one of this install, so a man page or a comment
# names the files where they really are. With KLW_GZIP the copies are compressed, as man pages
# are in Debian packages; KLW_RENAME gives them another name. The files go into the install manifest like every other.
if(NOT DEFINED KLW_SOURCE OR NOT DEFINED KLW_DESTINATIONS)
    message(FATAL_ERROR "InstallWithPrefix.cmake needs KLW_SOURCE and KLW_DESTINATIONS")
endif()
file(READ "${KLW_SOURCE}" klw_text)
set(klw_default_dir "/usr/local/share/klockwarden/")
string(FIND "${klw_text}" "${klw_default_dir}" klw_found)
if(klw_found EQUAL -1 AND KLW_REQUIRE_PATH)
    message(FATAL_ERROR "${KLW_SOURCE} no longer names ${klw_default_dir}: the install cannot "
                        "put the installed path into it")
endif()
string(REPLACE "${klw_default_dir}" "${CMAKE_INSTALL_PREFIX}/${KLW_DATADIR}/klockwarden/" klw_text
    "${klw_text}")
if(KLW_RENAME)
    set(klw_name "${KLW_RENAME}")
else()
    get_filename_component(klw_name "${KLW_SOURCE}" NAME)
endif()
foreach(klw_destination IN LISTS KLW_DESTINATIONS)
    set(klw_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${klw_destination}")
    set(klw_file "${klw_dir}/${klw_name}")
    file(MAKE_DIRECTORY "${klw_dir}")
    file(WRITE "${klw_file}" "${klw_text}")
    if(KLW_GZIP)
        file(REMOVE "${klw_file}.gz")
        execute_process(COMMAND gzip -9n "${klw_file}" RESULT_VARIABLE klw_status)
        if(NOT klw_status EQUAL 0)
            message(FATAL_ERROR "gzip ${klw_file} failed")
        endif()
        set(klw_file "${klw_file}.gz")
    endif()
    message(STATUS "Installing: ${klw_file}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${klw_file}")
endforeach()
