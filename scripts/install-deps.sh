#!/usr/bin/env bash
# Installs what building and testing Tolvex needs on Debian, skipping what is already there.
set -euo pipefail
packages=(g++ cmake make zlib1g-dev libgtest-dev libxml2-utils python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
