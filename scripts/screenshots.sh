#!/usr/bin/env bash
# Renders the screenshots that the README shows into docs/screenshots/ (offscreen, software
# rasteriser): three faces in use, the device sheets, the demo, the recorded sessions, the
# progress of a face and the settings sheet, light and dark, English and Russian, and the
# printed result sheet, and the live view's page on a phone and a TV.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset dev >/dev/null
cmake --build --preset dev --target test_screenshots
mkdir -p docs/screenshots
TAVIK_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  build/dev/tests/test_screenshots
# The printed result sheet's first page (results-pdf.png), rendered by poppler's pdftoppm.
cmake --build --preset dev --target test_result_exports
TAVIK_SCREENSHOT_DIR="$PWD/docs/screenshots" TAVIK_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen \
  build/dev/tests/test_result_exports pdfRendersWithShooterAndTotal
# The live view's page on a phone and on a TV, light and dark, as headless chromium shows it.
cmake --build --preset dev --target test_live_page
TAVIK_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  build/dev/tests/test_live_page layouts
