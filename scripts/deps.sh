#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the tools and the
# demo (scripts/demo.sh) need.
# Only missing packages are installed; safe to run repeatedly.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git clang libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libqxmpp-dev libjpeg62-turbo-dev zlib1g-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-dev
  x11proto-dev xserver-xorg-core xserver-xorg-video-dummy
  prosody openssl lua-sec
  libvncserver-dev tigervnc-standalone-server x11-xserver-utils
  xauth xvfb dbus-daemon
  libx11-dev xdotool xclip
  # the package test checks the Debian package of a plain build with lintian
  lintian
  # the whole-stack demo and its end-to-end test: a desktop's programs, input
  # and window tools, screenshots
  x11-apps x11-utils xterm imagemagick
  # benchmarks only: TigerVNC's viewer is the peer that
  # bench/product_vs_tigervnc measures the product against; feh shows the
  # photos of the sessions that bench/recordings/make-xvnc-recordings.sh
  # records from Xvnc
  tigervnc-viewer feh
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Another package installation (an unattended upgrade, a second run of this
# script) may hold apt's locks: wait for it rather than fail. apt-get install
# waits by itself with DPkg::Lock::Timeout; apt-get update does not, so it is
# tried again while its lock is held, within the same bound.
lock_wait_s=600
apt_update() {
  local started=$SECONDS out
  while :; do
    if out=$(apt-get update -qq 2>&1); then return 0; fi
    if ! grep -q "Could not get lock" <<<"$out" || (( SECONDS - started >= lock_wait_s )); then
      echo "$out" >&2
      return 1
    fi
    echo "Waiting for another package installation to finish..."
    sleep 5
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_update
  apt-get -o DPkg::Lock::Timeout="$lock_wait_s" install -y -qq --no-install-recommends "${missing[@]}"
fi

# prosody's package starts a system instance; the tests run their own.
if command -v systemctl >/dev/null 2>&1; then systemctl disable --now prosody >/dev/null 2>&1 || true; fi
if [ -x /etc/init.d/prosody ]; then /etc/init.d/prosody stop >/dev/null 2>&1 || true; fi
exit 0
