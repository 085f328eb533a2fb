# Installs the build into a fresh prefix other than the configured one and
# checks that pkg-config, reading the installed file, names that prefix's
# headers and library. With JAR (its path below the prefix), the bridge's jar
# must hold the bridge's class and not the tests' bitmap stand-in; with JAVA
# and PROBE too, the probe runs from that jar alone and loads the installed
# library through java.library.path. Run as:
#   cmake -DBUILD=... -DPREFIX=... -DPKG_CONFIG=... -DLIBDIR=...
#         [-DJAR=... [-DJAVA=... -DPROBE=...]] -P this
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install into ${PREFIX} failed")
endif()
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs KelvoDecoder
                OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find the installed KelvoDecoder")
endif()
if(NOT flags MATCHES "-I([^ ]+)")
  message(FATAL_ERROR "no include directory in: ${flags}")
endif()
set(include ${CMAKE_MATCH_1})
if(NOT flags MATCHES "-L([^ ]+)")
  message(FATAL_ERROR "no library directory in: ${flags}")
endif()
set(lib ${CMAKE_MATCH_1})
file(REAL_PATH ${include} include)
file(REAL_PATH ${lib} lib)
file(REAL_PATH ${PREFIX} prefix)
if(NOT EXISTS ${include}/KelvoDecoder.h OR NOT include MATCHES "^${prefix}/")
  message(FATAL_ERROR "include directory ${include} is not the installed one under ${prefix}")
endif()
file(GLOB libs ${lib}/libKelvoDecoder.so*)
if(NOT libs OR NOT lib MATCHES "^${prefix}/")
  message(FATAL_ERROR "library directory ${lib} is not the installed one under ${prefix}")
endif()

if(JAR)
  set(jar ${PREFIX}/${JAR})
  if(NOT EXISTS ${jar})
    message(FATAL_ERROR "the bridge's jar is not installed at ${jar}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${jar}
                  OUTPUT_VARIABLE entries RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT entries MATCHES "(^|\n)com/dravo/kelvoanilib/KelvoAniLib.class\n")
    message(FATAL_ERROR "${jar} does not hold the bridge's class:\n${entries}")
  endif()
  if(entries MATCHES "(^|\n)android/")
    message(FATAL_ERROR "${jar} holds the tests' stand-in:\n${entries}")
  endif()
  if(JAVA)
    execute_process(COMMAND ${JAVA} -Djava.library.path=${PREFIX}/${LIBDIR} -cp ${jar} ${PROBE}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the installed jar does not run (${rc}):\n${out}\n${err}")
    endif()
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
