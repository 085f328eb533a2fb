# The bridge in a real JVM: the library's jar (cmake/jni.cmake), the test
# stand-in of the platform bitmap in another, a table-driven harness without
# dependencies, and one CTest that runs it under -Xcheck:jni (and, in the
# sanitizer build, with the ASan runtime preloaded into the JVM). Read at the
# end of the top directory, after the library and the test support exist.
set(KELVO_JVM_DIR ${PROJECT_SOURCE_DIR}/tests/jvm)
find_package(Java 17 REQUIRED COMPONENTS Runtime Development)

add_jar(kelvo_bridge_harness SOURCES ${KELVO_JVM_DIR}/BridgeHarness.java
        INCLUDE_JARS KelvoAniLib kelvo_bitmap_standin OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)

add_executable(jni_fixtures ${KELVO_JVM_DIR}/jni_fixtures.cc)
target_link_libraries(jni_fixtures PRIVATE kelvo_test_support)
target_compile_options(jni_fixtures PRIVATE ${KELVO_WARNINGS})

# The harness's windows on the exported timing counters and on the log.
add_library(kelvo_harness_probes SHARED ${KELVO_JVM_DIR}/timing_probe.c
                                        ${KELVO_JVM_DIR}/log_probe.c)
target_include_directories(kelvo_harness_probes PRIVATE ${KELVO_JNI_INCLUDE_DIRS})
target_link_libraries(kelvo_harness_probes PRIVATE KelvoDecoder)

get_target_property(KELVO_STANDIN_JAR kelvo_bitmap_standin JAR_FILE)
get_target_property(KELVO_ANILIB_JAR KelvoAniLib JAR_FILE)
get_target_property(KELVO_HARNESS_JAR kelvo_bridge_harness JAR_FILE)
set(KELVO_ASAN_RUNTIME "")
if(KELVO_SANITIZE)
  # The runtime must come first in the JVM's libraries, ahead of any other.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE KELVO_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
add_test(NAME jvm_bridge
         COMMAND ${CMAKE_COMMAND}
                 -DJAVA=${Java_JAVA_EXECUTABLE}
                 "-DCLASSPATH=${KELVO_HARNESS_JAR}:${KELVO_ANILIB_JAR}:${KELVO_STANDIN_JAR}"
                 -DLIBDIR=$<TARGET_FILE_DIR:KelvoDecoder>
                 -DFIXTURES=$<TARGET_FILE:jni_fixtures>
                 -DWORKDIR=${PROJECT_BINARY_DIR}/jvm/work
                 -DASAN_RUNTIME=${KELVO_ASAN_RUNTIME}
                 -P ${KELVO_JVM_DIR}/run_harness.cmake)
set_tests_properties(jvm_bridge PROPERTIES TIMEOUT 120)
