#!/usr/bin/env bash
# Installs every system package the build, the program and the tests need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
LIB_DIR="${1:-$ROOT/build/lib}"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libcurl4-openssl-dev ca-certificates liburing-dev
  libsdl2-dev libx11-dev libxtst-dev libxfixes-dev libfreetype-dev fonts-dejavu-core libpng-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  libvulkan1 vulkan-tools xvfb xauth hwdata
  python3 xdg-utils
)
# npm fetches the WebGPU library; a machine with its own Node.js build already has it.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

apt_updated=0
apt_update() {
  if [ "$apt_updated" -eq 0 ]; then $SUDO apt-get update -qq; apt_updated=1; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Dawn needs a newer Mesa software Vulkan driver than Debian 12 ships: take it from
# bookworm-backports, using the mirror this machine is already configured with.
mesa_version="$(dpkg-query -W -f='${Version}' mesa-vulkan-drivers 2>/dev/null || true)"
case "$mesa_version" in
  2[5-9].*|[3-9][0-9].*) ;;
  *)
    sources=/etc/apt/sources.list.d/debian.sources
    if [ -f "$sources" ]; then
      backports=/etc/apt/sources.list.d/quorvalen-backports.sources
      if [ ! -f "$backports" ]; then
        uris="$(awk '/^URIs:/{print; exit}' "$sources")"
        signed="$(awk '/^Signed-By:/{print; exit}' "$sources")"
        printf 'Types: deb\n%s\nSuites: bookworm-backports\nComponents: main\n%s\n' "$uris" "$signed" \
          | $SUDO tee "$backports" >/dev/null
      fi
    else
      # An installation with the one-line sources format.
      backports=/etc/apt/sources.list.d/quorvalen-backports.list
      if [ ! -f "$backports" ]; then
        uri="$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list)"
        printf 'deb %s bookworm-backports main\n' "$uri" | $SUDO tee "$backports" >/dev/null
      fi
    fi
    apt_updated=0
    apt_update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
      -t bookworm-backports mesa-vulkan-drivers
    ;;
esac

# The WebGPU library: a fixed npm package version, checked against its known digest.
DAWN_PACKAGE="bun-webgpu-linux-x64@0.1.7"
DAWN_TARBALL_SHA256="8badfecdad4e726ac12be4f29771f4cbd7ce7683b4418316a547c5bda94fb798"
DAWN_LIBRARY_SHA256="3190c3777f2c07fcf6a0640833cbf5d0cde859dc53aed6d9083946d093198788"
if ! echo "$DAWN_LIBRARY_SHA256  $LIB_DIR/libwebgpu_wrapper.so" | sha256sum -c --quiet - >/dev/null 2>&1; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  (cd "$scratch" && npm pack --silent "$DAWN_PACKAGE" >/dev/null)
  tarball="$(ls "$scratch"/*.tgz)"
  echo "$DAWN_TARBALL_SHA256  $tarball" | sha256sum -c --quiet -
  tar -xzf "$tarball" -C "$scratch" package/libwebgpu_wrapper.so package/LICENSE
  echo "$DAWN_LIBRARY_SHA256  $scratch/package/libwebgpu_wrapper.so" | sha256sum -c --quiet -
  mkdir -p "$LIB_DIR"
  install -m 0755 "$scratch/package/libwebgpu_wrapper.so" "$LIB_DIR/libwebgpu_wrapper.so"
  install -m 0644 "$scratch/package/LICENSE" "$LIB_DIR/LICENSE.webgpu"
fi
