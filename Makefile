# Thin wrapper around CMake: `make run` and `make test` are all a new
# machine needs.
BUILD_DIR ?= build
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

.PHONY: all build run test bench install package clean configure

all: build

configure:
	@$(CMAKE) -S . -B $(BUILD_DIR) -DZELVORAND_WERROR=ON > /dev/null

build: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zelvorand

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD_DIR)
