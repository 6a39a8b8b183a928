# Thin wrapper around CMake: `make run` and `make test` are all a new
# machine needs; the other targets are the gates CI runs.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
WEB_DIR ?= build-web
WINDOWS_DIR ?= build-windows
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Inputs each fuzz target is run for in `make fuzz`.
FUZZ_RUNS ?= 200000
VIEWER_FUZZ_RUNS ?= 4000

SOURCES = $(shell git ls-files '*.cpp' '*.hpp' 2>/dev/null)

# The Windows build needs Debian's MinGW-w64 (posix threads); its tests
# need wine too. `make test` runs them where both are installed.
WINDOWS_CXX = x86_64-w64-mingw32-g++-posix
HAVE_WINDOWS_TESTS := $(shell command -v $(WINDOWS_CXX) > /dev/null && \
  command -v wine > /dev/null && echo yes)

.PHONY: all build run test bench install package check-format lint \
        test-sanitize fuzz clean configure web test-browser bench-web \
        windows test-windows

all: build

# The page, when emscripten is installed: its browser tests join the rest.
EMCMAKE := $(shell command -v emcmake 2>/dev/null)
PAGE = $(CURDIR)/$(WEB_DIR)/zelvorand.html
ifneq ($(EMCMAKE),)
PAGE_OPTION = -DZELVORAND_PAGE=$(PAGE)
PAGE_TARGET = web
endif

configure:
	@$(CMAKE) -S . -B $(BUILD_DIR) -DZELVORAND_WERROR=ON $(PAGE_OPTION) \
	  > /dev/null

build: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zelvorand

test: build $(PAGE_TARGET)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
ifeq ($(HAVE_WINDOWS_TESTS),yes)
	$(MAKE) test-windows
endif

# zelvorand.exe for 64-bit Windows, one self-contained file, cross-built
# with MinGW-w64 in $(WINDOWS_DIR).
windows:
	@$(CMAKE) -S . -B $(WINDOWS_DIR) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DZELVORAND_WERROR=ON > /dev/null
	$(CMAKE) --build $(WINDOWS_DIR) -j $(JOBS)

# The unit tests and end-to-end tests of the Windows build, under wine.
test-windows: windows
	cd $(WINDOWS_DIR) && ctest --output-on-failure -j $(JOBS)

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

# Only the tests in a real browser; fails where there are none to run.
test-browser: build web
	cd $(BUILD_DIR) && ctest --output-on-failure -L browser --no-tests=error

install: build
	$(CMAKE) --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package in $(BUILD_DIR): install it with
# `apt-get install ./$(BUILD_DIR)/zelvorand_*.deb`.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Measures the viewer against less (and vim, where installed) in a pty.
bench: build
	./$(BUILD_DIR)/bench/zelvorand_bench --viewer ./$(BUILD_DIR)/zelvorand \
	  --document-tool ./$(BUILD_DIR)/bench/print_document

# The page in headless chromium: its size, load to first frame, each key.
bench-web: web
	python3 bench/page_bench.py --page $(PAGE)

check-format:
	clang-format --dry-run --Werror $(SOURCES)

lint: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)
	run-clang-tidy -p $(BUILD_DIR) -quiet -j $(JOBS) \
	  '$(CURDIR)/(console|viewer|bench|tests)/'

# Every test, the end-to-end ones included, with AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-sanitize:
	@$(CMAKE) -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug \
	  -DZELVORAND_WERROR=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
	$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The key decoder and the whole viewer fed random input (clang, libFuzzer),
# each for a bounded number of inputs; memory is capped.
fuzz:
	@$(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ \
	  -DZELVORAND_FUZZ=ON -DZELVORAND_TESTS=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS) --target key_decoder_fuzz viewer_fuzz
	./$(FUZZ_DIR)/fuzz/key_decoder_fuzz -runs=$(FUZZ_RUNS) -max_len=1024 \
	  -malloc_limit_mb=256 -rss_limit_mb=1024 -seed=1 -print_final_stats=1
	./$(FUZZ_DIR)/fuzz/viewer_fuzz -runs=$(VIEWER_FUZZ_RUNS) -max_len=512 \
	  -malloc_limit_mb=256 -rss_limit_mb=1024 -seed=1 -print_final_stats=1

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(WEB_DIR) $(WINDOWS_DIR)
