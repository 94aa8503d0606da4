#!/usr/bin/env bash
# Installs the Debian packages the build needs (only when one is missing) and configures the
# build folder build/<name> with the given CMake options.
# Usage: scripts/setup.sh NAME [CMAKE OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libxml2-dev libsqlite3-dev libgtest-dev libgmock-dev
  libcurl4-openssl-dev nlohmann-json3-dev libglib2.0-dev zlib1g-dev
  shared-mime-info python3 unzip locales libtag1-dev libpng-dev libjpeg-dev ffmpeg sox curl
  libsodium-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav dbus
  libgtk-4-dev fonts-dejavu-core xvfb xdotool xclip x11-utils openbox dbus-daemon libwebkitgtk-6.0-dev bubblewrap
  libpoppler-glib-dev libgdk-pixbuf-2.0-dev libxcb1-dev librsvg2-common)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

name=$1
shift
cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
