# Included after project() by the APPLE configure of the macOS check: the
# libraries are found as static archives only, as in the prefix that
# scripts/macos-deps.sh makes for a Mac build. Debian's static ICU, Brotli
# and SQLite stand in for them (Darwin's platform files would take the
# shared ones first).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
