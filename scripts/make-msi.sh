#!/usr/bin/env bash
# Makes the Windows installer of one Windows build with wixl (Debian's wixl, from msitools): the
# installed program folder of BUILD_DIR, marked as installed (what a run writes then goes to the user's
# %LOCALAPPDATA%\Quillix\), in Program Files, with a Start-menu entry (packaging/win/quillix.wxs).
#   usage: make-msi.sh BUILD_DIR x64|x86 OUT.msi [VERSION]
# VERSION (default: the build's project version) is for testing an upgrade from an earlier version.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:?usage: make-msi.sh BUILD_DIR x64|x86 OUT.msi [VERSION]}
arch=${2:?usage: make-msi.sh BUILD_DIR x64|x86 OUT.msi [VERSION]}
out=${3:?usage: make-msi.sh BUILD_DIR x64|x86 OUT.msi [VERSION]}
version=${4:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")}
# The first version after this one as Windows compares versions (three fields): everything below it is
# replaced by this installer, another build of the same version included.
IFS=. read -r major minor patch _ <<<"$version.0.0"
upgrade_below=$((10#$major)).$((10#$minor)).$((10#${patch:-0} + 1))

# Each build is a product of its own, with an upgrade code that never changes: a new version of the
# 64-bit build replaces the 64-bit one, and the 32-bit build (for a 32-bit reader library) can sit beside
# it. The Start-menu entry's component keeps its identity across versions too.
case $arch in
x64)
    product="Quillix"
    upgrade_code=6F1C2E0A-5B7D-4C39-9E48-2A61D0B3F8C1
    start_menu_guid=0D9A4F62-3C15-4E87-A2B9-7F04C6E1D358
    win64=yes
    program_files=ProgramFiles64Folder
    ;;
x86)
    product="Quillix (32-bit)"
    upgrade_code=A83E5D17-0F2B-4B6C-8D94-C5E271F90A46
    start_menu_guid=4B27C0E9-81D6-4F3A-B05C-9E6D2A7F13B8
    win64=no
    program_files=ProgramFilesFolder
    ;;
*)
    echo "usage: make-msi.sh BUILD_DIR x64|x86 OUT.msi [VERSION]" >&2
    exit 2
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/Quillix
cmake --install "$build_dir" --prefix "$stage" --strip >/dev/null
cp "$root/packaging/win/quillix-installed.txt" "$stage/quillix-installed.txt"

# id KIND PATH: an installer identifier from the file's path inside the program folder (stable across
# builds, so each file keeps its component from version to version); guid PATH: the same as a GUID.
id() { printf '%s%s' "$1" "$(printf '%s' "$arch/$2" | md5sum | cut -c1-32)"; }
guid() {
    local hex
    hex=$(printf '%s' "component $arch/$1" | md5sum | tr a-f A-F)
    printf '%s-%s-%s-%s-%s' "${hex:0:8}" "${hex:8:4}" "${hex:12:4}" "${hex:16:4}" "${hex:20:12}"
}
components=()
# files_of FOLDER RELATIVE: the Directory entries and components of FOLDER's files, depth first.
files_of() {
    local folder=$1 relative=$2 entry name path
    for entry in "$folder"/*; do
        name=${entry##*/}
        path=${relative:+$relative/}$name
        if [ -d "$entry" ]; then
            echo "<Directory Id=\"$(id d "$path")\" Name=\"$name\">"
            files_of "$entry" "$path"
            echo "</Directory>"
        else
            components+=("$(id c "$path")")
            echo "<Component Id=\"$(id c "$path")\" Guid=\"$(guid "$path")\" Win64=\"$win64\">"
            echo "  <File Id=\"$(id f "$path")\" Name=\"$name\" KeyPath=\"yes\" Source=\"\$(var.SourceDir)/$path\"/>"
            echo "</Component>"
        fi
    done
}
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>'
    echo '<DirectoryRef Id="INSTALLDIR">'
    files_of "$stage" ""
    echo '</DirectoryRef>'
    echo '<ComponentGroup Id="ProgramFiles">'
    for component in "${components[@]}"; do
        echo "<ComponentRef Id=\"$component\"/>"
    done
    echo '</ComponentGroup></Fragment></Wix>'
} >"$work/files.wxs"

mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# wixl takes the files' sources relative to the working folder.
(cd "$work" && wixl -a "$arch" -o "$out" -D Version="$version" -D UpgradeCode="$upgrade_code" \
    -D UpgradeBelow="$upgrade_below" -D ProductName="$product" -D Win64="$win64" -D ProgramFilesId="$program_files" \
    -D StartMenuGuid="$start_menu_guid" -D SourceDir=Quillix "$root/packaging/win/quillix.wxs" files.wxs)
echo "Windows installer ($arch, $version): $out"
