# Links the README's examples against an installed library the ways the
# README gives (its CMake project, its pkg-config command line, that line
# with an rpath) and runs each build on the streams in FIXTURES: the
# pkg-config build as the README runs it, with LD_LIBRARY_PATH, the others
# without. Run as:
#   cmake -DBUILD=... -DPREFIX=... -DWORK=... -DSNIPPETS=... -DCHECK=...
#         -DFIXTURES=... -DCC=... -DPKG_CONFIG=... -DLIBDIR=... -P this
file(REMOVE_RECURSE ${PREFIX} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install into ${PREFIX} failed")
endif()

# Every build compiles viewer.c: the check program, which includes the
# README's C examples.
file(GLOB examples ${SNIPPETS}/*.c)
foreach(way cmake pkg-config rpath)
  file(MAKE_DIRECTORY ${WORK}/${way})
  file(COPY ${examples} DESTINATION ${WORK}/${way})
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

# The README's command lines, with this build's compiler and pkg-config,
# reading the installed file, and with no library path of the caller's.
function(run_snippet what snippet dir)
  file(READ ${SNIPPETS}/${snippet} line)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "^cc " "\"${CC}\" " line "${line}")
  string(REPLACE "$(pkg-config " "$(\"${PKG_CONFIG}\" " line "${line}")
  run_step("${what}"
           COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
                   PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig sh -c "${line} ${ARGN}"
           WORKING_DIRECTORY ${WORK}/${dir})
endfunction()
run_snippet("building the pkg-config example" build.sh pkg-config)
run_snippet("running the pkg-config example" run.sh pkg-config ${FIXTURES})
run_snippet("building the pkg-config example with an rpath" build_rpath.sh rpath)
run_step("running the example built with an rpath"
         COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK}/rpath/viewer ${FIXTURES})
file(REMOVE_RECURSE ${PREFIX} ${WORK})
