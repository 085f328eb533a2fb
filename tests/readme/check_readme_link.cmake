# Links the README's examples against an installed library the two ways the
# README gives (its CMake project and its pkg-config command line) and runs
# each build on the streams in FIXTURES. Run as:
#   cmake -DBUILD=... -DPREFIX=... -DWORK=... -DSNIPPETS=... -DCHECK=...
#         -DFIXTURES=... -DCC=... -DPKG_CONFIG=... -DLIBDIR=... -P this
file(REMOVE_RECURSE ${PREFIX} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install into ${PREFIX} failed")
endif()

# Both builds compile viewer.c: the check program, which includes the
# README's C examples.
foreach(way cmake pkg-config)
  file(MAKE_DIRECTORY ${WORK}/${way})
  file(COPY ${SNIPPETS}/decode_still.c ${SNIPPETS}/play_animation.c DESTINATION ${WORK}/${way})
  file(COPY_FILE ${CHECK} ${WORK}/${way}/viewer.c)
endforeach()

function(run_step what)
  execute_process(${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

# The CMake package.
file(COPY_FILE ${SNIPPETS}/CMakeLists.txt ${WORK}/cmake/CMakeLists.txt)
run_step("configuring the CMake example"
         COMMAND ${CMAKE_COMMAND} -S ${WORK}/cmake -B ${WORK}/cmake/build
                 -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${PREFIX})
run_step("building the CMake example" COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake/build)
run_step("running the CMake example" COMMAND ${WORK}/cmake/build/viewer ${FIXTURES})

# pkg-config: the README's command line, with this build's compiler and
# pkg-config, reading the installed file.
file(READ ${SNIPPETS}/build.sh line)
string(STRIP "${line}" line)
string(REGEX REPLACE "^cc " "\"${CC}\" " line "${line}")
string(REPLACE "$(pkg-config " "$(\"${PKG_CONFIG}\" " line "${line}")
run_step("building the pkg-config example"
         COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
                 sh -c "${line}"
         WORKING_DIRECTORY ${WORK}/pkg-config)
run_step("running the pkg-config example"
         COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}
                 ${WORK}/pkg-config/viewer ${FIXTURES})
file(REMOVE_RECURSE ${PREFIX} ${WORK})
