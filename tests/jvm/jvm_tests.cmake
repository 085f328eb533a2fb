# The bridge in a real JVM: the Java class in a jar, the test stand-in of the
# platform bitmap in another, a table-driven harness without dependencies,
# and one CTest that runs it under -Xcheck:jni (and, in the sanitizer build,
# with the ASan runtime preloaded into the JVM). Read at the end of the top
# directory, after the library and the test support exist.
set(KELVO_JVM_DIR ${PROJECT_SOURCE_DIR}/tests/jvm)
find_package(Java 17 REQUIRED COMPONENTS Runtime Development)
include(UseJava)
set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -Xlint:all -Werror)

# Test classpath only: the device supplies the real class.
add_jar(kelvo_bitmap_standin SOURCES ${KELVO_JVM_DIR}/android/graphics/Bitmap.java
        OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)
add_jar(KelvoAniLib SOURCES ${PROJECT_SOURCE_DIR}/jni/java/com/dravo/kelvoanilib/KelvoAniLib.java
        INCLUDE_JARS kelvo_bitmap_standin OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)
add_jar(kelvo_bridge_harness SOURCES ${KELVO_JVM_DIR}/BridgeHarness.java
        INCLUDE_JARS KelvoAniLib kelvo_bitmap_standin OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)

add_executable(jni_fixtures ${KELVO_JVM_DIR}/jni_fixtures.cc)
target_link_libraries(jni_fixtures PRIVATE kelvo_test_support)
target_compile_options(jni_fixtures PRIVATE ${KELVO_WARNINGS})
