#!/bin/bash
# Checks that a built tree installs the way a Linux desktop expects and packs into a sound .deb.
#   usage: packaging/check-install.sh BUILD_DIR
# Installs BUILD_DIR into a temporary staging prefix, validates the desktop entry and the AppStream metainfo there,
# checks the executables, icons, manual pages, copyright file and Debian changelog, then runs `cpack -G DEB` in
# BUILD_DIR, checks the package's contents and dependencies, runs lintian on it, and, as root, installs it with apt-get,
# reads its pages with man and purges it again. Prints one line per check and ends with "N passed, M failed"; exits
# non-zero on any failure.
set -uo pipefail

readonly kAppId=io.github.marconieeprom.MarconiEeprom
readonly kExecutables=(marconi-eeprom ar488-sim)
readonly kIconSizes=(16 24 32 48 64 128 256)
# The libraries the program and the simulator link; a package without them would install and then fail to start.
readonly kQtRuntime=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6)
readonly kPackage=marconi-eeprom
# What a manual page of a program holds, as man(7) orders it; marconi-eeprom(1) has its COMMANDS too.
readonly kManSections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
readonly kDep5Format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR   (a configured and built CMake build directory)" >&2
  exit 2
fi
buildDir=$(cd "$1" && pwd)
sourceDir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$buildDir/CMakeCache.txt")
projectVersion=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$buildDir/CMakeCache.txt")

passed=0
failed=0
skipped=0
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
skip() {
  skipped=$((skipped + 1))
  echo "skip: $1"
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
  command -v lintian >/dev/null || missing+=(lintian)
  command -v man >/dev/null || missing+=(man-db)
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
  for tool in desktop-file-validate appstreamcli dpkg-shlibdeps lintian man; do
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

# gzipIsBare FILE: compressed the most (-9), with no file name and no time in the header (-n), so that the same input
# gives the same bytes.
gzipIsBare() {
  local header
  read -ra header < <(od -An -tu1 -N9 "$1")
  [ "${header[*]:0:2}" = "31 139" ] || { echo "not gzip-compressed"; return 1; }
  [ $((header[3] & 8)) -eq 0 ] || { echo "the header holds a file name"; return 1; }
  [ "${header[*]:4:4}" = "0 0 0 0" ] || { echo "the header holds a time"; return 1; }
  [ "${header[8]}" = 2 ] || { echo "not compressed with -9"; return 1; }
}

# man prints a page's formatting problems on standard error, and still exits 0.
manRendersQuietly() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || return 1
  echo "$warnings"
  [ -z "$warnings" ]
}

# The options a program's --help lists: a line that starts with blanks and an option, the long one when there is one.
helpOptions() {
  "$1" --help | sed -nE 's/^ +(-[a-zA-Z], )?(--?[a-zA-Z][a-zA-Z0-9-]*).*/\2/p' | sort -u
}

# pageHasEveryOption PAGE OPTION...: each option stands in the page's text, however the page marks it up.
pageHasEveryOption() {
  local text missing=()
  text=$(zcat "$1" | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g')
  shift
  for option in "$@"; do
    grep -qF -- "$option" <<<"$text" || missing+=("$option")
  done
  [ ${#missing[@]} -eq 0 ] || { echo "missing: ${missing[*]}"; return 1; }
}

# The copyright file's licence text, with a field's leading blank and lone dots undone, is LICENSE's.
copyrightHasLicense() {
  diff <(sed -n 's/^ //p' "$1" | sed 's/^\.$//') <(sed -n '/^Permission is hereby granted/,$p' "$2")
}

changelogVersionOf() {
  local plain=$staging/changelog
  zcat "$1" >"$plain" && dpkg-parsechangelog -l "$plain" -S Version
}

# dpkg leaves out whatever a path-exclude in its configuration matches, as Debian's minimal images do for manual pages.
dpkgExcludes() {
  local path=$1 pattern
  cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null |
    sed -n 's/^[[:space:]]*path-exclude[[:space:]=]*//p' |
    while read -r pattern; do
      # shellcheck disable=SC2053 # the pattern is a glob, as dpkg reads it
      [[ $path == $pattern ]] && echo "$pattern"
    done
}

# installPackage DEB PATH...: apt-get installs the package and what it depends on; each PATH is kept even where dpkg
# is told to leave such paths out, so that the check sees the package's files rather than the machine's choice.
installPackage() {
  local deb=$1 includes=()
  shift
  for path in "$@"; do includes+=(-o "Dpkg::Options::=--path-include=$path"); done
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${includes[@]}" "$deb"
}

noneExists() {
  for path in "$@"; do
    [ ! -e "$path" ] || { echo "$path is still there"; return 1; }
  done
}

installedHere=false
cleanUp() {
  rm -rf "$staging"
  if $installedHere; then
    dpkg --purge "$kPackage" >/dev/null 2>&1 || echo "could not purge $kPackage: run dpkg --purge $kPackage" >&2
  fi
}

ensureTools

staging=$(mktemp -d)
trap cleanUp EXIT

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

for exe in "${kExecutables[@]}"; do
  page=$prefix/share/man/man1/$exe.1.gz
  if [ ! -f "$page" ]; then
    fail "share/man/man1/$exe.1.gz is installed"
    continue
  fi
  pass "share/man/man1/$exe.1.gz is installed"
  check "$exe.1.gz is compressed the most, without name or time" gzipIsBare "$page"
  check "man renders $exe(1) without a warning" manRendersQuietly "$page"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  sections=("${kManSections[@]}")
  [ "$exe" = marconi-eeprom ] && sections+=(COMMANDS)
  for section in "${sections[@]}"; do
    check "$exe(1) has the section $section" grep -qx "$section" <<<"$rendered"
  done
  check "$exe(1) is of version $projectVersion" grep -q "^\.TH .* $projectVersion\"" <(zcat "$page")
  mapfile -t options < <(helpOptions "$prefix/bin/$exe")
  if [ ${#options[@]} -ge 2 ]; then
    check "$exe(1) tells of every option $exe --help lists (${#options[@]})" pageHasEveryOption "$page" "${options[@]}"
  else
    fail "$exe --help lists its options"
  fi
done

docDir=$prefix/share/doc/$kPackage
if [ -f "$docDir/copyright" ]; then
  pass "share/doc/$kPackage/copyright is installed"
  checkEquals "the copyright file is in the machine-readable format" "$(head -n 1 "$docDir/copyright")" "$kDep5Format"
  checkEquals "the copyright file names LICENSE's copyright holder" \
    "$(sed -n 's/^Copyright: //p' "$docDir/copyright")" "$(sed -n 's/^Copyright (c) //p' "$sourceDir/LICENSE")"
  check "the copyright file holds LICENSE's text" copyrightHasLicense "$docDir/copyright" "$sourceDir/LICENSE"
else
  fail "share/doc/$kPackage/copyright is installed"
fi
changelog=$docDir/changelog.Debian.gz
changelogVersion=""
if [ -f "$changelog" ]; then
  pass "share/doc/$kPackage/changelog.Debian.gz is installed"
  check "changelog.Debian.gz is compressed the most, without name or time" gzipIsBare "$changelog"
  changelogVersion=$(changelogVersionOf "$changelog")
  checkEquals "the Debian changelog's version is the project's, $projectVersion" \
    "${changelogVersion%-*}" "$projectVersion"
else
  fail "share/doc/$kPackage/changelog.Debian.gz is installed"
fi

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
  for exe in "${kExecutables[@]}"; do expected+=("./usr/share/man/man1/$exe.1.gz"); done
  expected+=("./usr/share/doc/$kPackage/copyright" "./usr/share/doc/$kPackage/changelog.Debian.gz")
  expected+=("./usr/share/lintian/overrides/$kPackage")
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
  checkEquals "the package's version is its Debian changelog's" "$(dpkg-deb -f "$deb" Version)" "$changelogVersion"

  # lintian as root says so on standard error, and nothing else of use.
  lintianOutput=$(lintian --fail-on error,warning --display-info "$deb" 2>&1)
  lintianStatus=$?
  lintianOutput=$(grep -v "^running with root privileges is not recommended!$" <<<"$lintianOutput")
  echo "      lintian says:"
  indent <<<"${lintianOutput:-(nothing)}" | indent
  check "lintian finds no error and no warning" \
    test $lintianStatus -eq 0 -a -z "$(grep -E '^[EW]: ' <<<"$lintianOutput")"
  # An override the package no longer needs would hide the next real finding of its kind.
  check "lintian needs every override the package ships" test -z "$(grep -F unused-override <<<"$lintianOutput")"

  echo "== installed on this machine"
  installedState=$(dpkg-query -W -f='${db:Status-Abbrev}' "$kPackage" 2>/dev/null)
  if [ "$(id -u)" -ne 0 ]; then
    skip "installing $(basename "$deb") and reading its pages with man (needs root)"
  elif [ "${installedState:0:2}" = ii ]; then
    skip "installing $(basename "$deb"): $kPackage is installed here already, and this check would remove it"
  else
    pages=()
    for exe in "${kExecutables[@]}"; do pages+=("/usr/share/man/man1/$exe.1.gz"); done
    for page in "${pages[@]}"; do
      excludes=$(dpkgExcludes "$page")
      [ -n "$excludes" ] && echo "      dpkg here leaves out $excludes; $page is installed all the same"
    done
    installedHere=true
    if check "apt-get installs $(basename "$deb")" installPackage "$deb" "${pages[@]}"; then
      for exe in "${kExecutables[@]}"; do
        # man finds pages on its own search path, so MANPATH from outside must not point it elsewhere.
        check "man -a -w $exe finds /usr/share/man/man1/$exe.1.gz" \
          grep -qx "/usr/share/man/man1/$exe.1.gz" <(env -u MANPATH man -a -w "$exe" 2>&1)
        shown=$(env -u MANPATH LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man "$exe" 2>&1)
        check "man $exe shows its page" grep -qE "^ +$exe +- " <<<"$shown"
      done
    fi
    check "dpkg --purge removes $kPackage again" dpkg --purge "$kPackage"
    installedHere=false
    check "its pages are gone with it" noneExists "${pages[@]}"
  fi
else
  fail "cpack -G DEB builds a package"
  indent <<<"$cpackLog"
fi

if [ $skipped -eq 0 ]; then
  echo "$passed passed, $failed failed"
else
  echo "$passed passed, $failed failed, $skipped skipped"
fi
[ $failed -eq 0 ]
