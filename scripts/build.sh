#!/usr/bin/env bash
# Configures and builds one variant into build/<variant>:
#   release  optimised build with tests and benchmarks
#   asan     the same under ASan + UBSan
#   tsan     the same under ThreadSanitizer
#   armhf    32-bit ARM cross build (tests run under qemu-user)
#   fuzz     libFuzzer targets (clang, ASan + UBSan)
# The JDK of the bridge is JAVA_HOME when it is set, else the javac on PATH,
# else the pinned one (cmake/jni.cmake). JOBS sets the parallel build jobs
# (default: every core); KELVO_WERROR=ON makes compiler warnings errors
# (default OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
jobs=${JOBS:-$(nproc)}
werror=-DKELVO_WERROR=${KELVO_WERROR:-OFF}
case "$variant" in
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "$werror" ;;
  asan)
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKELVO_SANITIZE=ON -DKELVO_BENCH=OFF "$werror" ;;
  tsan)
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKELVO_TSAN=ON -DKELVO_BENCH=OFF "$werror" ;;
  armhf)
    cmake -S . -B build/armhf -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DKELVO_BENCH=OFF "$werror" ;;
  fuzz)
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKELVO_FUZZ=ON -DKELVO_TESTS=OFF -DKELVO_BENCH=OFF "$werror" ;;
  *) echo "unknown variant: $variant" >&2; exit 2 ;;
esac
cmake --build "build/$variant" -j "$jobs"
