# Thin wrapper around CMake's presets (CMakePresets.json, CMake 3.21 or
# later): `make run` needs only a compiler, CMake and make; `make test`
# installs what the tests need and runs them all; the other targets are
# the gates CI runs. Each preset builds in build/<preset>; the page and the
# Windows program, cross-built with their own toolchains, in build-web and
# build-windows.
CMAKE ?= cmake
CTEST ?= ctest
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Inputs each fuzz target is run for in `make fuzz`.
FUZZ_RUNS ?= 200000
VIEWER_FUZZ_RUNS ?= 4000

RELEASE_DIR = build/release
DEV_DIR = build/dev
FUZZ_DIR = build/fuzz
WEB_DIR ?= build-web
WINDOWS_DIR = build-windows
# Where CTest counts the Windows suite as skipped when it cannot be built.
WINDOWS_UNAVAILABLE_DIR = build/windows-unavailable

SOURCES = $(shell git ls-files '*.cpp' '*.hpp' 2>/dev/null)

# The Windows build needs Debian's MinGW-w64 (posix threads); its tests
# need wine too, and say so themselves where it is missing.
WINDOWS_CXX = x86_64-w64-mingw32-g++-posix
HAVE_MINGW := $(shell command -v $(WINDOWS_CXX) 2>/dev/null)

# The page, built where emscripten is installed; the browser tests know
# where to find it, and say so where it is not there.
HAVE_EMSCRIPTEN := $(shell command -v emcmake 2>/dev/null)
PAGE = $(CURDIR)/$(WEB_DIR)/zelvorand.html

# A skipped suite's reason, repeated under CTest's summary of the build
# folder $(1), where it cannot be missed.
skipped_reasons = tests/skipped-reasons $(1)

.PHONY: all build run install uninstall dev test unit bench package \
        check-format check-man lint test-sanitize fuzz clean web \
        test-browser bench-web windows test-windows prerequisites \
        test-suites windows-suite

all: build

# The viewer and its manual page, nothing else: no tests, no -Werror.
build:
	@$(CMAKE) --preset release > /dev/null
	$(CMAKE) --build --preset release -j $(JOBS)

run: build
	./$(RELEASE_DIR)/zelvorand

# Stripped; the files installed are listed in the build folder's
# install_manifest.txt, which `make uninstall` removes again.
install: build
	$(CMAKE) --install $(RELEASE_DIR) --prefix $(PREFIX) --strip

uninstall:
	$(CMAKE) --build $(RELEASE_DIR) --target uninstall

# The developers' build: tests, benchmark harness, warnings as errors.
dev:
	@$(CMAKE) --preset dev -DZELVORAND_PAGE=$(PAGE) > /dev/null
	$(CMAKE) --build --preset dev -j $(JOBS)

# What the tests need from Debian, installed where it is missing (as root,
# or through sudo); where it may not be, the list and the command for it.
prerequisites:
	@scripts/install-prerequisites test

# Every suite, after the set-up: once it has installed anything, a make of
# its own sees the tools that came with it.
test: prerequisites
	@$(MAKE) --no-print-directory test-suites

# The dev build's suites (unit, end-to-end in tmux and GNU screen, the
# page in browsers), then the Windows build's under wine; both run even
# when the first fails.
test-suites: dev $(if $(HAVE_EMSCRIPTEN),web) $(if $(HAVE_MINGW),windows)
	@status=0; \
	$(CTEST) --preset dev -j $(JOBS) || status=1; \
	$(call skipped_reasons,$(DEV_DIR)); \
	$(MAKE) --no-print-directory windows-suite || status=1; \
	exit $$status

unit: dev
	$(CTEST) --preset unit -j $(JOBS)

# zelvorand.exe for 64-bit Windows, one self-contained file, cross-built
# with MinGW-w64 in $(WINDOWS_DIR).
windows:
	@$(CMAKE) --preset windows > /dev/null
	$(CMAKE) --build --preset windows -j $(JOBS)

# The unit tests and end-to-end tests of the Windows build, under wine;
# without MinGW-w64, the suite counted as skipped (failed under CI).
test-windows: $(if $(HAVE_MINGW),windows)
	@$(MAKE) --no-print-directory windows-suite

windows-suite:
ifneq ($(HAVE_MINGW),)
	@status=0; $(CTEST) --preset windows -j $(JOBS) || status=1; \
	$(call skipped_reasons,$(WINDOWS_DIR)); exit $$status
else
	@$(CMAKE) -S tests/unavailable -B $(WINDOWS_UNAVAILABLE_DIR) -DSUITE=windows \
	  "-DMISSING=MinGW-w64 ($(WINDOWS_CXX)) is not installed" > /dev/null
	@status=0; \
	$(CTEST) --test-dir $(WINDOWS_UNAVAILABLE_DIR) --output-on-failure || status=1; \
	$(call skipped_reasons,$(WINDOWS_UNAVAILABLE_DIR)); exit $$status
endif

# The viewer as one HTML page, $(WEB_DIR)/zelvorand.html, with Debian's
# emscripten. Its node may not be Debian's own, so emcc is shown where
# Debian keeps the JavaScript modules it needs.
web:
	@command -v emcmake > /dev/null || \
	  { echo "make web needs emscripten: scripts/install-prerequisites"; exit 1; }
	@NODE_PATH=/usr/share/nodejs emcmake $(CMAKE) -S . -B $(WEB_DIR) \
	  -DCMAKE_BUILD_TYPE=Release -DZELVORAND_TESTS=OFF \
	  -DZELVORAND_WERROR=ON > /dev/null
	NODE_PATH=/usr/share/nodejs $(CMAKE) --build $(WEB_DIR) -j $(JOBS) \
	  --target zelvorand_page

# Only the tests in real browsers (chromium, Firefox, WebKit); fails where
# there are none to run.
test-browser: dev web
	$(CTEST) --preset dev -L browser --no-tests=error

# Measures the viewer against less (and vim, where installed) in a pty.
bench: dev
	./$(DEV_DIR)/bench/zelvorand_bench --viewer ./$(DEV_DIR)/zelvorand \
	  --document-tool ./$(DEV_DIR)/bench/print_document \
	  --floor ./$(DEV_DIR)/bench/zelvorand_floor \
	  --instructions ./$(DEV_DIR)/bench/zelvorand_key_instructions

# The page in headless chromium: its size, its first frame cold and warm,
# and each key's script, layout and frame.
bench-web: web
	python3 bench/page_bench.py --page $(PAGE)

# The Debian package, built from debian/ by dpkg-buildpackage, in
# build/package/.
package:
	scripts/build-package

check-format:
	clang-format --dry-run --Werror $(SOURCES)

# The manual page: no mandoc warning, and nothing groff warns about.
check-man:
	mandoc -Tlint -W warning docs/zelvorand.1
	@warnings=$$(LC_ALL=C.UTF-8 groff -man -ww -z docs/zelvorand.1 2>&1); \
	  [ -z "$$warnings" ] || { echo "$$warnings"; exit 1; }

# clang-tidy over every source, the fuzz targets' too; only diagnostics.
lint:
	scripts/lint

# Every test, the end-to-end ones included, with AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-sanitize:
	@$(CMAKE) --preset asan > /dev/null
	$(CMAKE) --build --preset asan -j $(JOBS)
	$(CTEST) --preset asan -j $(JOBS)

# The key decoder and the whole viewer fed random input (clang, libFuzzer),
# each for a bounded number of inputs; memory is capped. The viewer's
# starts from the seeds in fuzz/corpus/viewer, which it only reads: what it
# finds goes to a scratch folder, emptied first.
fuzz:
	@$(CMAKE) --preset fuzz > /dev/null
	$(CMAKE) --build --preset fuzz -j $(JOBS)
	./$(FUZZ_DIR)/fuzz/key_decoder_fuzz -runs=$(FUZZ_RUNS) -max_len=1024 \
	  -malloc_limit_mb=256 -rss_limit_mb=1024 -seed=1 -print_final_stats=1
	rm -rf $(FUZZ_DIR)/viewer-corpus && mkdir -p $(FUZZ_DIR)/viewer-corpus
	./$(FUZZ_DIR)/fuzz/viewer_fuzz -runs=$(VIEWER_FUZZ_RUNS) -max_len=1024 \
	  -malloc_limit_mb=256 -rss_limit_mb=1024 -seed=1 -print_final_stats=1 \
	  $(FUZZ_DIR)/viewer-corpus fuzz/corpus/viewer

clean:
	rm -rf build $(WEB_DIR) $(WINDOWS_DIR) build-asan build-fuzz
