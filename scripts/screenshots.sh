#!/usr/bin/env bash
# screenshots.sh [build-dir]: renders the README's screenshots on a private Xvfb
# display into docs/screenshots/. Needs a build with tests (QUILLET_TESTS=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out="$PWD/docs/screenshots"
mkdir -p "$out"

exec 3< <(Xvfb -displayfd 1 -screen 0 1024x600x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
read -r -u 3 display
export DISPLAY=":$display"
command -v xsetroot >/dev/null && xsetroot -solid '#5a6e8c' || true

# shots PROGRAM FILTER: runs each test of the program that the filter picks, one process
# a test (as ctest does), with the screenshots going to docs/screenshots/.
shots() {
  local exe=$1 filter=$2 suite="" t
  while IFS= read -r line; do
    if [[ $line != " "* ]]; then suite=${line%% *}; continue; fi
    t=${line#  }; t=${t%% *}
    QUILLET_SCREENSHOT_DIR="$out" "$exe" --gtest_filter="$suite$t"
  done < <("$exe" --gtest_list_tests --gtest_filter="$filter")
}
export QT_QPA_PLATFORM=xcb
# The popup menu; the phrase-file dialogs, editor frames, Snipwright frames, the manager
# (editing a phrase and a list, the application list, properties, find and replace, the
# Macros menu's clipboard submenu, the item commands' dialogs, a cut folder shown faded,
# the folder frame's batch menu); the macro menu and insert dialogs; the import dialog.
shots "$build/tests/test_input_ui" '*Screenshot*'
shots "$build/tests/test_app_ui" 'FileDialogs.Screenshots:*Screenshot*'
shots "$build/tests/test_macros_ui" '*Screenshot*'
shots "$build/tests/test_exchange_ui" 'ImportDialogFixture.OpensInTheDocumentsFolderAndAnswersTheChosenScript'
# The window shown while LibreOffice Writer makes a word processor phrase (needs LibreOffice).
shots "$build/tests/test_exchange_ui" 'WriterTest.WordProcessorPhraseMadeByTheManagersAction*'
# The program itself on its own X server: the popup at the caret of an outside editor,
# the popup searched by typed letters, the manager's Macros menu and the date dialog it
# opens, the tray menu and a floating toolbar under a real tray host (trayer), the message
# of a portable program whose drive was removed (needs root to mount a drive), a phrase
# dragged over the tree with its drop mark, the balloon of a second start on a desktop
# without a notification area.
unset QT_QPA_PLATFORM
shots "$build/tests/e2e/test_e2e" 'ProgramPopup.*:Settings/ProgramPopupSearch.*/inline:ProgramManager.TheMacrosMenuDateDialog*:ProgramTray.*:ProgramPortable.*:ProgramManagerMouse.APhraseDragged*:Ways/ProgramPutAway.TheManagerStaysWithinReach/EscWithoutATray'
echo "screenshots written to $out"
