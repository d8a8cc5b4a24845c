#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the local demo need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtwebengine5-dev libqt5webchannel5-dev
  qtmultimedia5-dev qttools5-dev qttools5-dev-tools qtquickcontrols2-5-dev libqt5svg5-dev
  qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-templates2 qml-module-qtquick-window2
  qml-module-qtquick-layouts qml-module-qtquick-dialogs qml-module-qtwebchannel qml-module-qtwebengine
  qml-module-qttest qml-module-qtmultimedia qml-module-qt-labs-platform qml-module-qt-labs-settings
  qml-module-qtgraphicaleffects libqt5multimedia5-plugins libqt5svg5 qt5-image-formats-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgloox-dev prosody prosody-modules lua-unbound openssl
  xvfb xauth xdotool pulseaudio pulseaudio-utils sox dbus-daemon
  clang nginx curl time zlib1g-dev
  fonts-noto-cjk fonts-noto-color-emoji qttranslations5-l10n python3-slixmpp
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
