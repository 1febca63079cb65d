# The static libraries that the bundles link in (libpng, libjpeg-turbo,
# libsodium, built from Debian's source packages) are made by tools/setup.sh,
# never by configure: configure only checks that a prefix holds a current
# build, so that it needs no network, and says what to run when it does not.

# marvesta_require_static_deps(<linux|windows> <prefix>)
function(marvesta_require_static_deps target prefix)
    set(_script "${MARVESTA_ROOT}/tools/static-deps.sh")
    execute_process(COMMAND bash "${_script}" check ${target} "${prefix}"
                    RESULT_VARIABLE _result ERROR_VARIABLE _error ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${_error}")
    endif()
    # A new build of the prefix, or a changed script, configures again.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_script}" "${prefix}/.stamp")
endfunction()
