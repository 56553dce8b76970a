#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tavik Et needs.
# Runs as root, or through sudo. Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang clang-14 libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite qt6-translations-l10n qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qttest qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  qcoro-qt6-dev
  nlohmann-json3-dev libgtest-dev libbenchmark-dev
  libqrencode-dev
  libgl-dev libxkbcommon-dev
  fonts-lato
  iproute2 avahi-daemon avahi-utils dbus
  qt6-qpa-plugins
  xvfb xauth
  poppler-utils
  qt6-httpserver-dev qt6-websockets-dev chromium
  dpkg-dev file desktop-file-utils lintian appstream man-db
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
