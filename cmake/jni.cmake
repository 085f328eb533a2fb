# The Java bridge (jni/) and the platform services it needs.
#  - jni.h: from the NDK on Android, from the JDK on the host. A cross build
#    for ARM Linux takes the host JDK's headers, which do not depend on the
#    target's word size.
#  - Android log and bitmap access: the system's liblog and libjnigraphics
#    on Android; our stand-ins in platform/ everywhere else.
#  - Outside Android, with a host JDK of version 17 or later: the Java class
#    in a jar, installed in share/java/; on the host also the bridge's tests
#    in a JVM (tests/jvm).
#  - The host JDK: JAVA_HOME when it is set, else the JDK of the javac on
#    PATH (through its symlinks), else the pinned folder below. CMake's JNI
#    and Java modules are pointed at it, so a plain configure needs no
#    environment.
set(KELVO_JDK_HINT /usr/lib/jvm/java-17-openjdk-amd64)

if(NOT ANDROID AND NOT JAVA_HOME)
  if(NOT "$ENV{JAVA_HOME}" STREQUAL "")
    file(TO_CMAKE_PATH "$ENV{JAVA_HOME}" JAVA_HOME)
  else()
    find_program(KELVO_JAVAC javac PATHS ENV PATH NO_DEFAULT_PATH)
    if(KELVO_JAVAC)
      file(REAL_PATH "${KELVO_JAVAC}" kelvo_javac)
      get_filename_component(kelvo_jdk "${kelvo_javac}" DIRECTORY)
      get_filename_component(kelvo_jdk "${kelvo_jdk}" DIRECTORY)
    endif()
    if(KELVO_JAVAC AND EXISTS "${kelvo_jdk}/include/jni.h")
      set(JAVA_HOME "${kelvo_jdk}")
    else()
      set(JAVA_HOME "${KELVO_JDK_HINT}")
    endif()
  endif()
  message(STATUS "JDK: ${JAVA_HOME}")
endif()

if(ANDROID)
  find_package(JNI REQUIRED)
  set(KELVO_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/android_log.cc
                              ${CMAKE_CURRENT_SOURCE_DIR}/platform/android_bitmap.cc
                              PROPERTIES HEADER_FILE_ONLY ON)
  # The libraries are defined after this file is read.
  cmake_language(DEFER CALL target_link_libraries KelvoDecoder PRIVATE log jnigraphics)
  cmake_language(DEFER CALL target_link_libraries kelvo_static PUBLIC log jnigraphics)
elseif(CMAKE_CROSSCOMPILING)
  find_path(KELVO_JNI_INCLUDE_DIR jni.h PATHS ${JAVA_HOME}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(KELVO_JNI_MD_INCLUDE_DIR jni_md.h PATHS ${JAVA_HOME}/include/linux
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KELVO_JNI_INCLUDE_DIR OR NOT KELVO_JNI_MD_INCLUDE_DIR)
    message(FATAL_ERROR "jni.h not found: set JAVA_HOME to a JDK")
  endif()
  set(KELVO_JNI_INCLUDE_DIRS ${KELVO_JNI_INCLUDE_DIR} ${KELVO_JNI_MD_INCLUDE_DIR})
else()
  # The JVM component alone: the default set also asks for AWT, which a
  # headless JDK does not have.
  find_package(JNI REQUIRED COMPONENTS JVM)
  set(KELVO_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})
endif()
target_include_directories(kelvo_objects PRIVATE ${KELVO_JNI_INCLUDE_DIRS})

# The jar holds com.dravo.kelvoanilib.KelvoAniLib alone. It is compiled
# against the tests' stand-in of android.graphics.Bitmap, which stays out of
# it: on a device the system supplies that class.
if(NOT ANDROID)
  find_package(Java 17 COMPONENTS Development)
endif()
if(Java_Development_FOUND)
  include(UseJava)
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -Xlint:all -Werror)
  set(kelvo_java ${CMAKE_CURRENT_SOURCE_DIR}/jni/java/com/dravo/kelvoanilib/KelvoAniLib.java)
  set(kelvo_standin ${CMAKE_CURRENT_SOURCE_DIR}/tests/jvm/android/graphics/Bitmap.java)
  add_jar(kelvo_bitmap_standin SOURCES ${kelvo_standin} OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)
  add_jar(KelvoAniLib SOURCES ${kelvo_java} INCLUDE_JARS kelvo_bitmap_standin
          OUTPUT_DIR ${PROJECT_BINARY_DIR}/jvm)
  install_jar(KelvoAniLib DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
elseif(NOT ANDROID)
  message(STATUS "No javac of JDK 17 or later: the bridge's jar is not built")
endif()

# The JVM tests load the shared object into a host JVM: not in a cross
# build, and not under ThreadSanitizer, whose runtime a JVM cannot take.
if(KELVO_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT ANDROID AND NOT KELVO_TSAN)
  cmake_language(DEFER CALL include ${CMAKE_CURRENT_SOURCE_DIR}/tests/jvm/jvm_tests.cmake)
endif()
