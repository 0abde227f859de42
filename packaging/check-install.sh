#!/bin/bash
# Checks that a built tree installs the way a Linux desktop expects and packs into a sound .deb.
#   usage: packaging/check-install.sh BUILD_DIR
# Installs BUILD_DIR into a temporary staging prefix, validates the desktop entry and the AppStream metainfo there,
# checks the executables and icons, then runs `cpack -G DEB` in BUILD_DIR and checks the package's contents and
# dependencies. Prints one line per check and ends with "N passed, M failed"; exits non-zero on any failure.
set -uo pipefail

readonly kAppId=io.github.marconieeprom.MarconiEeprom
readonly kExecutables=(marconi-eeprom ar488-sim)
readonly kIconSizes=(16 24 32 48 64 128 256)
# The libraries the program and the simulator link; a package without them would install and then fail to start.
readonly kQtRuntime=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6)

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR   (a configured and built CMake build directory)" >&2
  exit 2
fi
buildDir=$(cd "$1" && pwd)

passed=0
failed=0
indent() {
  sed 's/^/      /'
}
pass() {
  passed=$((passed + 1))
  echo "ok:   $1"
}
fail() {
  failed=$((failed + 1))
  echo "FAIL: $1"
}
# check DESCRIPTION COMMAND...: runs the command quietly, shows its output only when it fails.
check() {
  local description=$1 output
  shift
  if output=$("$@" 2>&1); then
    pass "$description"
  else
    fail "$description"
    [ -n "$output" ] && indent <<<"$output"
    return 1
  fi
}

# checkEquals DESCRIPTION ACTUAL EXPECTED: shows both values when they differ.
checkEquals() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1"
    echo "      expected '$3', found '$2'"
    return 1
  fi
}

ensureTools() {
  local missing=()
  command -v desktop-file-validate >/dev/null || missing+=(desktop-file-utils)
  command -v appstreamcli >/dev/null || missing+=(appstream)
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing ${missing[*]}"
  # A fresh machine may have no package lists yet, so update only when the first attempt fails.
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null 2>&1; then
    apt-get update -q >/dev/null 2>&1
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null; then
      echo "FAIL: could not install ${missing[*]} with apt-get" >&2
      exit 1
    fi
  fi
  for tool in desktop-file-validate appstreamcli dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAIL: $tool is still missing after installing ${missing[*]}" >&2
      exit 1
    fi
  done
}

# pngSize FILE: prints "WIDTHxHEIGHT" read from the PNG header, or nothing if the file is not a PNG.
pngSize() {
  local signature
  signature=$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || return 1
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

# desktop-file-validate exits 0 on warnings; a warning here is a real defect, so it fails the check too.
desktopEntryValid() {
  local output status
  output=$(desktop-file-validate "$1" 2>&1)
  status=$?
  echo "$output"
  [ $status -eq 0 ] && ! grep -qE ": (error|warning): " <<<"$output"
}

noDevPackageIn() {
  ! grep -qE "[a-z0-9.+]-dev( |,|$)" <<<"$1"
}

desktopKey() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

ensureTools

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

echo "== install into a staging prefix"
# The tree goes under usr/ so that validate-tree sees it laid out as on a real system.
check "cmake --install $buildDir succeeds" cmake --install "$buildDir" --prefix "$staging/usr" ||
  echo "      (is $buildDir built? this check installs what the build produced)"
prefix=$staging/usr

for exe in "${kExecutables[@]}"; do
  check "bin/$exe is installed and executable" test -x "$prefix/bin/$exe" -a -f "$prefix/bin/$exe"
done

desktopFile=$prefix/share/applications/$kAppId.desktop
metainfoFile=$prefix/share/metainfo/$kAppId.metainfo.xml

if [ -f "$desktopFile" ]; then
  pass "share/applications/$kAppId.desktop is installed"
  check "desktop-file-validate passes without errors or warnings" desktopEntryValid "$desktopFile"
  exec=$(desktopKey "$desktopFile" Exec)
  checkEquals "the desktop entry launches marconi-eeprom" "${exec%% *}" marconi-eeprom
  checkEquals "the desktop entry names the application's icon" "$(desktopKey "$desktopFile" Icon)" "$kAppId"
  checkEquals "the desktop entry does not ask for a terminal" "$(desktopKey "$desktopFile" Terminal)" false
else
  fail "share/applications/$kAppId.desktop is installed"
fi

if [ -f "$metainfoFile" ]; then
  pass "share/metainfo/$kAppId.metainfo.xml is installed"
  check "appstreamcli validate --no-net passes" appstreamcli validate --no-net "$metainfoFile"
  # validate-tree also checks that the metainfo, the desktop entry and the icons of the installed tree agree.
  check "appstreamcli validate-tree --no-net passes on the installed tree" appstreamcli validate-tree --no-net "$staging"
else
  fail "share/metainfo/$kAppId.metainfo.xml is installed"
fi

for size in "${kIconSizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$kAppId.png
  checkEquals "hicolor/${size}x${size} icon is a ${size}x${size} PNG" "$(pngSize "$icon")" "${size}x${size}"
done
check "hicolor/scalable icon is an SVG" grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$kAppId.svg"

echo "== Debian package"
cpackLog=$(cd "$buildDir" && cpack -G DEB 2>&1)
cpackStatus=$?
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$cpackLog" | tail -n 1)
if [ $cpackStatus -eq 0 ] && [ -f "$deb" ]; then
  pass "cpack -G DEB builds $(basename "$deb")"
  contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
  expected=()
  for exe in "${kExecutables[@]}"; do expected+=("./usr/bin/$exe"); done
  expected+=("./usr/share/applications/$kAppId.desktop" "./usr/share/metainfo/$kAppId.metainfo.xml")
  for size in "${kIconSizes[@]}"; do expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$kAppId.png"); done
  expected+=("./usr/share/icons/hicolor/scalable/apps/$kAppId.svg")
  for path in "${expected[@]}"; do
    check "the package holds ${path#./}" grep -qxF "$path" <<<"$contents"
  done
  strays=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./')
  check "the package installs nothing outside /usr" test -z "$strays"
  [ -n "$strays" ] && indent <<<"$strays"

  depends=$(dpkg-deb -f "$deb" Depends)
  echo "      Depends: $depends"
  for lib in "${kQtRuntime[@]}"; do
    check "the package depends on $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
  done
  check "the package depends on no -dev package" noDevPackageIn "$depends"
  for field in Maintainer Section Description; do
    check "the package declares its $field" test -n "$(dpkg-deb -f "$deb" "$field")"
  done
else
  fail "cpack -G DEB builds a package"
  indent <<<"$cpackLog"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
