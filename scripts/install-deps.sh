#!/usr/bin/env bash
# Installs everything the build and the test run need on Debian 12 (as root).
set -euo pipefail
dpkg --add-architecture armhf
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
  zlib1g-dev libgtest-dev libbenchmark-dev libpng-dev libwebp-dev openjdk-17-jdk-headless \
  g++-arm-linux-gnueabihf qemu-user zlib1g-dev:armhf libgtest-dev:armhf
