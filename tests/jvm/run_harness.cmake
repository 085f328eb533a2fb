# Runs the JVM bridge harness: writes the fixtures, starts java -Xcheck:jni
# with the built library on java.library.path, and fails on a non-zero exit
# or on any message of the JNI checker. With ASAN_RUNTIME set, the JVM runs
# with that runtime preloaded, as a sanitizer-built library needs.
# Arguments: JAVA CLASSPATH LIBDIR FIXTURES WORKDIR [ASAN_RUNTIME]
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${FIXTURES} ${WORKDIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "jni_fixtures failed: ${rc}")
endif()

set(launch ${CMAKE_COMMAND} -E env)
if(ASAN_RUNTIME)
  list(APPEND launch LD_PRELOAD=${ASAN_RUNTIME}
       ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0)
endif()
execute_process(
  COMMAND ${launch} ${JAVA} -Xcheck:jni -Djava.library.path=${LIBDIR} -cp ${CLASSPATH}
          BridgeHarness ${WORKDIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}")
message("${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the harness failed: ${rc}")
endif()
if("${out}${err}" MATCHES "WARNING in native method|FATAL ERROR in native method")
  message(FATAL_ERROR "the JNI checker complained")
endif()
