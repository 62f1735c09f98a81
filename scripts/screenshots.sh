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

QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_input_ui_expopup_widget_test" --gtest_filter='*Screenshot*'
# The phrase-file dialogs.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_file_dialogs_test" --gtest_filter='FileDialogs.Screenshots'
# The editor frames.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_frame_screenshots_test" --gtest_filter='*Screenshot*'
# The Snipwright group and snippet frames.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_sw_frames_test" --gtest_filter='*Screenshot*'
# The phrase manager.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_manager_window_test" --gtest_filter='*Screenshot*'
# The macro menu and insert dialogs.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_macros_ui_macro_screenshots_test" --gtest_filter='*Screenshot*'
# The manager editing a phrase and a list, and the application list dialog.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_manager_screenshots_test" --gtest_filter='*Screenshot*'
# The properties dialog and find and replace.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_manager_more_commands_test" --gtest_filter='*Screenshot*'
# The Macros menu's clipboard submenu beside a highlighted command.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_manager_editor_actions_test" --gtest_filter='*Screenshot*'
# The item commands' dialogs, a cut folder shown faded and the folder frame's batch menu.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_app_ui_manager_item_commands_test" --gtest_filter='*Screenshot*'
# The import file dialog.
QT_QPA_PLATFORM=xcb QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/test_exchange_ui_import_file_dialog_test" \
  --gtest_filter='ImportDialogFixture.OpensInTheDocumentsFolderAndAnswersTheChosenScript'
# The popup at the caret of an outside editor: the program itself on its own X server.
QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/e2e/test_e2e_program_test" --gtest_filter='ProgramPopup.*'
# The manager's Macros menu and the date dialog it opens: the program itself.
QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/e2e/test_e2e_program_test" --gtest_filter='ProgramManager.TheMacrosMenuDateDialog*'
# The tray menu and a floating toolbar: the program under a real tray host (trayer).
QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/e2e/test_e2e_program_test" --gtest_filter='ProgramTray.*'
# The message of a portable program whose drive was removed (needs root to mount a drive).
QUILLET_SCREENSHOT_DIR="$out" \
  "$build/tests/e2e/test_e2e_program_test" --gtest_filter='ProgramPortable.*'
echo "screenshots written to $out"
