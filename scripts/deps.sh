#!/usr/bin/env bash
# Installs the Debian packages the project needs (asks before using sudo when not root).
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev zlib1g-dev libxml2-dev libicu-dev nlohmann-json3-dev tmux jq groff-base man-db)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  read -r -p "sudo is needed to install these packages. Continue? [y/N] " answer
  [[ "$answer" =~ ^[Yy] ]] || { echo "Not installing; the build may fail." >&2; exit 0; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq || true
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
