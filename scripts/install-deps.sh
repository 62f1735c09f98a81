#!/usr/bin/env bash
# Installs the Debian 12 packages that Quillet needs to build, run and test.
# Packages already present are left alone; nothing is installed when all are there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git ccache lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  zlib1g-dev libzip-dev libcurl4-openssl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxext-dev libxtst-dev libxi-dev libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev
  libsm-dev libice-dev
  xvfb xdotool xclip x11-xkb-utils openbox dbus-daemon at-spi2-core xterm trayer tk mousepad
  p7zip-full python3 python3-pyftpdlib openssl
  libxml2-utils unzip python3-odf xdg-utils
  clang libclang-rt-14-dev
  libldap-dev slapd
  alsa-utils
  adwaita-icon-theme
  libwmf-bin emf2svg libqt6svg6
)
# Programs that some features drive and the tests run for real: LibreOffice Writer
# through UNO (AutoCorrect, .docx/.doc export), Writer and Calc converting .doc and .xls
# files headless (formatting kept), catdoc for their text where LibreOffice is missing,
# Chromium and Firefox for waiting until a page has loaded. The program runs without
# them; "--tests" installs them.
TEST_PKGS=(
  libreoffice-writer-nogui libreoffice-calc-nogui python3-uno catdoc chromium
  firefox-esr
)
if [ "${1:-}" = "--tests" ]; then
  PKGS+=("${TEST_PKGS[@]}")
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
