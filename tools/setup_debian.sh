# Sourced by the top-level scripts: installs the build dependencies that are missing.
vg_packages=(cmake g++ make libgtest-dev libbenchmark-dev libtbb-dev ccache locales libsqlite3-dev pkg-config sqlite3 clang
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  qt6-base-dev qt6-multimedia-dev fonts-dejavu-core xvfb xauth xdotool x11-apps python3)
vg_missing=()
for p in "${vg_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || vg_missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#vg_missing[@]} -gt 0 ]; then
  echo "Installing: ${vg_missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${vg_missing[@]}" >/dev/null
fi
# A locale with a decimal comma, so that the test of locale-independent number parsing runs.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the locale de_DE.UTF-8"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  fi
  $sudo_cmd locale-gen >/dev/null
fi
