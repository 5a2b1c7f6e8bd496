#!/bin/sh
# Refreshes docs/editor.png, the editor picture in the README: builds, runs the
# test that draws the editor over the sample demo (it writes
# build/tests/editor.png), and copies the picture.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
export ENGINE_NO_DIALOGS=1
(cd build/tests && ../../scripts/with-display.sh ./test_editor_frames \
    --gtest_filter=EditorFrames.AScreenshotOfTheEditorOverTheSampleDemo)
mkdir -p docs
cp build/tests/editor.png docs/editor.png
echo "docs/editor.png refreshed"
