# Sourced by the scripts: where the build trees and the Wine prefix live, and
# quiet Wine.
BW_ROOT=${BW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BW_BUILD=${BW_BUILD:-$BW_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$BW_BUILD/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export GST_DEBUG=${GST_DEBUG:-0}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
