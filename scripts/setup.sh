#!/usr/bin/env bash
# Fresh Debian 12 machine, as root: install the packages, then build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
