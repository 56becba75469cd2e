# Sourced by the top-level scripts: installs the build dependencies that are missing.
vg_packages=(cmake g++ make libgtest-dev libbenchmark-dev ccache libsqlite3-dev pkg-config sqlite3 clang
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev)
vg_missing=()
for p in "${vg_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || vg_missing+=("$p")
done
if [ ${#vg_missing[@]} -gt 0 ]; then
  echo "Installing: ${vg_missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${vg_missing[@]}" >/dev/null
fi
